// spindisk make: reads what a toolchain wrote, has make_disk build and prove
// the disk, and writes it; the arguments, the files and the text are all
// this file does.
#include <string>
#include <vector>

#include "fileio/input_file.h"
#include "make/make_disk.h"
#include "make/output_format.h"
#include "program/hex_text.h"
#include "report/make_summary.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/machine_options.h"
#include "spindisk/output_writing.h"

// Implements the make command as a front end to make_disk. parse_make_request turns the command
// line into MakeOptions plus the input, output and report flags; read_input_bytes loads the
// program from a file or standard input; and make_disk builds and checks the disk and returns its
// bytes. Parsing runs in a fixed order (addresses, formats, machine, output) because the machine
// can change the disk size, and the output name and format depend on that size. A result other
// than ok becomes a refusal, usage error or command error, preceded by the findings. An ok result
// is delivered and then summarized.
const char MAKE_USAGE[] =
    "Usage: spindisk make INPUT [-o OUTPUT] [--load ADDR] [--start ADDR] [--disk 5|8] [--label TEXT]\n"
    "              [--boot-track] [--loader standard|fast] [--input-format auto|raw|65v|cc65|ihex|srec]\n"
    "              [--output-format 65d|hfe|osi] [--machine NAME] [--ram KB]\n"
    "              [--no-verify] [--allow-errors] [--force] [-q] [--json]\n"
    "Makes a bootable disk from a program: a raw binary, OSI 65V monitor text,\n"
    "cc65's hybrid output (-u __BOOT__), Intel HEX or S-records. The image is\n"
    "built as SpinLoad builds it, read back, and booted on the simulated machine,\n"
    "where the program then runs on for 100 ms; a disk that would not boot, or\n"
    "whose program crashes (meets an undocumented opcode, or runs where there is\n"
    "no RAM or ROM), is not written.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUTPUT  the file to write ('-': standard output); default: INPUT\n"
    "                       with its extension replaced by .65d (.hfe, .os5, .os8)\n"
    "  --load ADDR          load address of a raw program ($0300, 0x0300, 0300, 300)\n"
    "  --start ADDR         start address (default: the file's, else the load address)\n"
    "  --disk 5|8           5.25-inch (default) or 8-inch disk\n"
    "  --label TEXT         directory label, six characters per entry (as SpinLoad -n)\n"
    "  --boot-track         INPUT is the boot track's own code, run at $2200\n"
    "  --loader L           standard (default: SpinLoad's loader) or fast (8-inch at\n"
    "                       1 MHz, one revolution a track; verified at 983040 Hz\n"
    "                       unless --machine names one)\n"
    "  --input-format F     auto (default: by content), raw, 65v, cc65, ihex, srec\n"
    "  --output-format F    65d, hfe or osi (osiemu .os5/.os8); default: by OUTPUT's extension\n"
    "  --machine NAME       verify on this machine: c1p (default for 5.25-inch),\n"
    "                       c1p-2mhz, c4p or c3 (default for 8-inch); it sets --disk\n"
    "  --ram KB             the machine's RAM from $0000, 1 to 48 KB (default 48)\n"
    "  --no-verify          do not boot the disk before writing it\n"
    "  --allow-errors       write despite error-level findings and a crash (shown\n"
    "                       as warnings)\n"
    "  --force              overwrite OUTPUT if it exists\n"
    "  -q, --quiet          no summary, notes or warnings (errors still)\n"
    "  --json               the summary as one JSON object (see docs/spindisk.md)\n"
    "  -h, --help           show this help\n"
    "\n"
    "INPUT may be '-' (standard input); then -o is needed. With -o - the summary\n"
    "goes to standard error.\n"
    "Exit status: 0 written, 1 failure (the message says whether anything was\n"
    "written), 2 bad usage.\n";

namespace {

const char COMMAND_NAME[] = "make";
// 4u << 20 is 4194304 bytes. Both readers get this as their limit, and file_read_error reports it
// when exceeded.
constexpr uint64_t MAX_INPUT_FILE = 4u << 20;  // far above the largest program in any format

// The machine options are taken from MACHINE_OPTION_SPECS so that make accepts them under the same
// names as the other command using them.
const std::vector<OptionSpec> MAKE_OPTIONS = {
    {"output", true, 'o'},    {"load", true},         {"start", true},        {"disk", true},
    {"label", true},          {"boot-track", false},  {"input-format", true}, {"output-format", true},
    {"no-verify", false},     {"allow-errors", false}, FORCE_OPTION,          QUIET_OPTION,
    {"loader", true},         JSON_OPTION,            MACHINE_OPTION_SPECS[0], MACHINE_OPTION_SPECS[1],
};

// What the command line asks for beyond make_disk's options.
struct MakeRequest {
    // Filled while parsing and passed to make_disk unchanged.
    MakeOptions options;
    // The positional INPUT as typed; it may be STANDARD_STREAM for standard input.
    std::string input;
    // Either -o's value or a name derived from INPUT, the output kind and the disk size.
    std::string output;
    bool force = false;
    bool quiet = false;
    bool json = false;
};

// When the option is absent, has and address are left untouched. On success has is set, so later
// code can tell a given address from the default.
bool address_option(const ParsedArguments& parsed, const char* name, bool& has, uint16_t& address, std::string& error) {
    if (!parsed.has(name)) return true;
    const std::string& text = parsed.values.at(name);
    if (!parse_address(text, address)) {
        error = "--" + std::string(name) + " wants an address of one to four hex digits ($0300, 0x0300, 0300), not '" +
                text + "'";
        return false;
    }
    has = true;
    return true;
}

// Checks --disk, --loader, --input-format and --output-format in that order and stops at the first
// bad one. output_format_given tells output_choice whether OUTPUT's extension may still choose the
// kind.
bool format_options(const ParsedArguments& parsed, MakeOptions& options, bool& output_format_given, std::string& error) {
    if (parsed.has("disk")) {
        const std::string& disk = parsed.values.at("disk");
        if (disk != "5" && disk != "8") {
            error = "--disk wants 5 or 8, not '" + disk + "'";
            return false;
        }
        options.disk = disk == "8" ? DiskFormat::full : DiskFormat::mini;
    }
    if (parsed.has("loader")) {
        // loader_named returns null for a name it does not know, which is reported as a usage
        // error.
        const LoaderInfo* loader = loader_named(parsed.values.at("loader").c_str());
        if (!loader) {
            error = "--loader wants standard or fast, not '" + parsed.values.at("loader") + "'";
            return false;
        }
        options.loader = loader->kind;
    }
    if (parsed.has("input-format") && !input_format_from_name(parsed.values.at("input-format"), options.input_format)) {
        error = "--input-format wants auto, raw, 65v, cc65, ihex or srec, not '" + parsed.values.at("input-format") + "'";
        return false;
    }
    output_format_given = parsed.has("output-format");
    if (!output_format_given) return true;
    // A recognised name returns true with options.output_kind already set.
    if (output_kind_from_name(parsed.values.at("output-format"), options.output_kind)) return true;
    error = "--output-format wants 65d, hfe or osi, not '" + parsed.values.at("output-format") + "'";
    return false;
}

// --machine and --ram as boot reads them; a named machine without --disk
// gives the disk a size its drives take (5.25-inch where both are).
bool machine_options(const ParsedArguments& parsed, MakeOptions& options, std::string& error) {
    MachineChoice choice;
    if (!parse_machine_choice(parsed, choice, error)) return false;
    options.machine = choice.machine;
    options.ram_kb = choice.ram_kb;
    // The size is flipped only when --disk was not given and the machine's drives do not take the
    // current size. With --disk given, the check below refuses the mismatch instead.
    if (choice.machine && !parsed.has("disk") && !machine_takes_disk(*choice.machine, options.disk)) {
        options.disk = options.disk == DiskFormat::full ? DiskFormat::mini : DiskFormat::full;
    }
    // The disk is named "--disk 8" or "--disk 5" in the message, whether the size came from the
    // user or was chosen above.
    return check_machine_takes_disk(choice, options.disk,
                                    "--disk " + std::string(options.disk == DiskFormat::full ? "8" : "5"), error);
}

// The output's name and format: each from the other when only one is given.
bool output_choice(const ParsedArguments& parsed, MakeRequest& request, bool output_format_given, std::string& error) {
    MakeOptions& options = request.options;
    // Without -o the name is derived from INPUT, which standard input cannot supply.
    if (!parsed.has("output")) {
        if (request.input == STANDARD_STREAM) {
            error = "reading standard input needs -o OUTPUT";
            return false;
        }
        // The default name uses the kind and size already settled, since format_options and
        // machine_options have both run by now.
        request.output = default_output_name(request.input, options.output_kind, options.disk);
        return true;
    }
    request.output = parsed.values.at("output");
    OutputFormat named{};
    const bool has_extension = output_format_for_name(request.output, named);
    // An explicit --output-format wins over OUTPUT's extension. Otherwise a known extension sets
    // the kind, and an unknown one leaves the default.
    if (!output_format_given && has_extension) options.output_kind = named.kind;
    const bool stream = options.output_kind == DiskFileKind::osi_stream;
    // A stream name must carry the extension for the chosen size: with --disk 8, out.os5 is
    // refused. Names with no known extension, or with a non-stream extension under --output-format
    // osi, pass this check.
    if (stream && has_extension && named.kind == DiskFileKind::osi_stream && named.stream_disk != options.disk) {
        error = "an osiemu stream of a " + std::string(geometry_for(options.disk).name) + " disk is named *" +
                output_extension(DiskFileKind::osi_stream, options.disk) + ", not '" + request.output + "'";
        return false;
    }
    return true;
}

bool parse_make_request(const std::vector<std::string>& args, MakeRequest& request, std::string& error) {
    const ParsedArguments parsed = parse_command_arguments(args, MAKE_OPTIONS);
    if (!parsed.error.empty()) {
        error = parsed.error;
        return false;
    }
    // Exactly one INPUT is required; none and several get different messages.
    if (parsed.positional.size() != 1) {
        error = parsed.positional.empty() ? "no INPUT given" : "one INPUT at a time";
        return false;
    }
    request.input = parsed.positional[0];
    MakeOptions& options = request.options;
    // make_disk is given a display name, so "-" appears in its messages as "standard input".
    options.input_name = request.input == STANDARD_STREAM ? "standard input" : request.input;
    options.raw_boot_track = parsed.has("boot-track");
    options.verify = !parsed.has("no-verify");
    options.allow_errors = parsed.has("allow-errors");
    request.force = parsed.has("force");
    request.quiet = parsed.has(QUIET_OPTION.name);
    request.json = parsed.has(JSON_OPTION.name);
    if (parsed.has("label")) {
        options.has_label = true;
        // A failed conversion is reported as the label exceeding LABEL_MAX_CHARACTERS.
        if (!label_from_text(parsed.values.at("label"), options.label)) {
            error = "--label holds at most " + std::to_string(LABEL_MAX_CHARACTERS) + " characters";
            return false;
        }
    }
    bool output_format_given = false;
    // load_text keeps --load as typed, alongside the address parsed from it below.
    if (parsed.has("load")) options.load_text = parsed.values.at("load");
    // The && chain stops at the first failing step, leaving that step's message in error.
    // machine_options must precede output_choice because it may change options.disk, which
    // output_choice reads.
    return address_option(parsed, "load", options.has_load, options.load_address, error) &&
           address_option(parsed, "start", options.has_start, options.start_address, error) &&
           format_options(parsed, options, output_format_given, error) &&
           machine_options(parsed, options, error) &&
           output_choice(parsed, request, output_format_given, error);
}

// Both readers share the MAX_INPUT_FILE cap. Errors name "standard input" when INPUT is "-".
bool read_input_bytes(const std::string& input, std::vector<uint8_t>& bytes, std::string& error) {
    const WholeFileStatus status = input == STANDARD_STREAM ? read_standard_input(MAX_INPUT_FILE, bytes)
                                                            : read_whole_file(input, MAX_INPUT_FILE, bytes);
    if (status == WholeFileStatus::ok) return true;
    error = file_read_error(status, input == STANDARD_STREAM ? "standard input" : input, MAX_INPUT_FILE);
    return false;
}

const char* level_prefix(FindingLevel level) {
    switch (level) {
        case FindingLevel::note: return "spindisk: note: ";
        case FindingLevel::warning: return "spindisk: warning: ";
        case FindingLevel::error: return "spindisk: error: ";
    }
    // Reached only for a level outside the three cases handled above.
    return "spindisk: ";
}

// With -q only error findings are kept, so errors are still reported when quiet.
std::string findings_text(const MakeResult& result, bool quiet) {
    std::string text;
    for (const MakeFinding& finding : result.findings) {
        if (quiet && finding.level != FindingLevel::error) continue;
        text += level_prefix(finding.level) + finding.message + "\n";
    }
    return text;
}

CommandOutput refused(const MakeResult& result, bool quiet) {
    CommandOutput output;
    // Refusals (error findings, a failed boot or a crash) get a cause, advice and an override
    // text. Other failures become usage errors or plain command errors.
    if (result.refused_findings || result.refused_boot || result.refused_crash) {
        const MakeRefusal words = make_refusal(result);
        output = refusal(words.cause, words.fix, words.override_text);
    } else {
        output = result.status == MakeStatus::bad_usage ? usage_error(COMMAND_NAME, result.error)
                                                        : command_error(make_error_text(result));
    }
    // Findings are placed before the failure message on standard error.
    output.err = findings_text(result, quiet) + output.err;
    return output;
}

}  // namespace

CommandOutput run_make(const std::vector<std::string>& args) {
    MakeRequest request;
    std::string error;
    if (!parse_make_request(args, request, error)) return usage_error(COMMAND_NAME, error);

    std::vector<uint8_t> input;
    if (!read_input_bytes(request.input, input, error)) return command_error(error);
    const MakeResult result = make_disk(input.data(), input.size(), request.options);
    // No output is opened unless make_disk returns ok, so a refused disk leaves nothing written.
    if (result.status != MakeStatus::ok) return refused(result, request.quiet);

    CommandOutput output;
    if (!deliver_output(request.output, request.force, result.output, output)) return output;
    // In JSON, standard output is given as an empty output name.
    const std::string summary =
        request.json ? make_summary_json(result, names_standard_output(request.output) ? "" : request.output,
                                         request.options.output_kind)
                     : make_summary(result, output_name_text(request.output), request.options.output_kind);
    // The findings are passed as warnings, filtered by -q in the same way as for a refusal.
    add_report(output, request.output, summary, findings_text(result, request.quiet), request.quiet);
    return output;
}
