// spindisk extract: writes the program on an image back out to a file and
// says how SpinLoad would put it on a disk again.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/text.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "disk/disk_file.h"
#include "disk/image_reader.h"
#include "image/disk_image.h"
#include "image/image_builder.h"
#include "base/units.h"
#include "report/json_writer.h"
#include "report/listing.h"
#include "spindisk/output_writing.h"

const char EXTRACT_USAGE[] =
    "Usage: spindisk extract IMAGE OUT [--size N] [--force] [-q] [--json]\n"
    "       spindisk extract IMAGE -o OUT ...\n"
    "Writes the program on a disk (a .65d image, an HFE file or an osiemu bit\n"
    "stream) to the file OUT ('-': standard output, the summary then goes to\n"
    "standard error): the chunks of the data tracks joined in order, or, for\n"
    "raw boot code, the pages the boot ROM loads from track 0 (without the last\n"
    "page's final byte when it is zero, as SpinLoad -t wrote it). Prints the load\n"
    "and start addresses and a SpinLoad command that puts OUT on a disk again,\n"
    "checked to make this very disk, or a note saying why it cannot.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  the file to write (instead of the second name)\n"
    "  --size N          write only the first N bytes (at most what the image holds)\n"
    "  --force           overwrite OUT if it exists\n"
    "  -q, --quiet       no summary, notes or warnings (errors still)\n"
    "  --json            the summary as one JSON object (see docs/spindisk.md)\n"
    "  --help            show this text\n"
    "\n"
    "Exit status: 0 written, 1 failure (the message says whether anything was\n"
    "written), 2 bad usage.\n";

namespace {

const std::vector<OptionSpec> EXTRACT_OPTIONS = {
    {"size", true}, {"output", true, 'o'}, FORCE_OPTION, QUIET_OPTION, JSON_OPTION};

// Warnings that mean the bytes written are not simply the program as
// SpinLoad laid it out; the others concern only booting, which list shows.
constexpr WarningCode WARNINGS_ABOUT_THE_BYTES[] = {
    WarningCode::chunk_mismatch, WarningCode::past_track,  WarningCode::off_disk,
    WarningCode::no_sector_mark, WarningCode::header_cut,
};

constexpr char LABEL_QUOTE = '"';  // SpinLoad ends a -n label at a double quote

bool shell_safe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string("_./:@%+=,-").find(c) != std::string::npos;
}

// A word a POSIX shell passes on unchanged: as it is when every character is
// safe, else in single quotes with each ' written as '\''. A word with
// control characters, which must not reach the terminal raw, is written
// $'...' with each of them as \xNN (bash, zsh, ksh and POSIX.1-2024 shells).
std::string shell_word(const std::string& word) {
    bool safe = !word.empty();
    for (const char c : word) safe = safe && shell_safe(c);
    if (safe) return word;
    if (terminal_safe_name(word) != word) {
        std::string text = "$'";
        for (const char c : word) text += c == '\'' ? std::string("\\'") : c == '\\' ? std::string("\\\\") : std::string(1, c);
        return terminal_safe_name(text) + "'";
    }
    std::string text = "'";
    for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// SpinLoad reads its first argument without a leading "-" as the input.
std::string input_word(const std::string& name) {
    return shell_word(!name.empty() && name[0] == '-' ? "./" + name : name);
}

bool label_fits_command_line(const std::string& text) {
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < FIRST_PRINTABLE || byte > LAST_PRINTABLE || c == LABEL_QUOTE) return false;
    }
    return true;
}

std::string hex_word(uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

const char NOT_EXACT[] = "note: the command does not make this disk exactly: ";

// The SpinLoad command that gives the same disk: its options (format,
// addresses or -t, the label when it is not the default one) and the image
// they build. Why a part of the disk cannot be given goes to why.
struct Rebuild {
    std::string options;
    ImageOptions image;
    std::string why;
};

Rebuild rebuild_command(const ImageFacts& facts) {
    Rebuild rebuild;
    ImageOptions& image = rebuild.image;
    image.format = facts.geometry->format;
    rebuild.options = facts.geometry->format == DiskFormat::full ? " -8" : "";
    if (facts.boot.mode == BootMode::raw_boot_track) {
        rebuild.options += " -t";
        image.raw_boot_track = true;
        image.load_address = BOOT_TRACK_ADDRESS;
    } else {
        rebuild.options += " -l" + hex_word(facts.program.load_address) + " -e" + hex_word(facts.boot.exec_address);
        image.load_address = facts.program.load_address;
        image.has_exec = true;
        image.exec_address = facts.boot.exec_address;
    }
    const LabelFacts& label = facts.label;
    if (label.is_default) return rebuild;
    if (label.state == LabelState::shares_terminator) {
        rebuild.why = "the terminator's header lies over the label's first characters, so the command leaves the label out";
    } else if (label.state == LabelState::intact && !label.label_text.empty()) {
        if (label_fits_command_line(label.label_text)) {
            rebuild.options += " " + shell_word("-n" + label.label_text);
            image.label.assign(label.label_text.begin(), label.label_text.end());
        } else {
            rebuild.why = "the label has bytes that a command line cannot carry, so the command leaves it out";
        }
    }
    return rebuild;
}

// "" when SpinLoad, given these options and the bytes written, makes the
// disk byte for byte; else why it does not, in the user's terms.
std::string rebuild_difference(const DiskFile& disk, Rebuild& rebuild, const std::vector<uint8_t>& program) {
    const ImageFacts& facts = disk.facts;
    const DiskGeometry& geometry = *facts.geometry;
    DiskImage image;
    if (!allocate_image(geometry, image)) return "there is no memory to check it";
    build_image(rebuild.image, geometry, program, image);
    const uint8_t* built = image.bytes.get();
    const auto first = std::mismatch(disk.image.begin(), disk.image.end(), built);
    if (disk.image.size() == image.size && first.first == disk.image.end()) return "";
    if (facts.boot.mode == BootMode::loader && facts.boot.loader == LoaderKind::fast) {
        return "SpinLoad writes the standard boot loader on track 0; spindisk make --loader fast writes this disk's";
    }
    if (!rebuild.why.empty()) return rebuild.why;
    const size_t pages = facts.boot.page_count;
    if (facts.boot.mode == BootMode::raw_boot_track && program.size() == pages * BYTES_PER_PAGE) {
        return "the code's last page ends in a non-zero byte, and SpinLoad -t writes " +
               std::to_string(program.size()) + " bytes as " + count_text(pages + 1, "page");
    }
    const size_t at = static_cast<size_t>(first.first - disk.image.begin());
    return "the disk differs from what it writes at track " + std::to_string(at / geometry.track_slot_size) +
           ", byte " + std::to_string(at % geometry.track_slot_size) + " (" + format_byte(*first.first) +
           " on the disk, " + format_byte(*first.second) + " from SpinLoad)";
}

std::string boot_summary(const ImageFacts& facts) {
    if (facts.boot.mode == BootMode::raw_boot_track) {
        return "load " + format_address(facts.boot.load_address) + ", exec " + format_address(facts.boot.exec_address) +
               " (raw boot code)";
    }
    const std::string summary =
        "load " + format_address(facts.program.load_address) + ", exec " + format_address(facts.boot.exec_address);
    return facts.boot.loader == LoaderKind::fast ? summary + " (fast boot loader)" : summary;
}

struct ExtractRequest {
    std::string image_name, out_name;
    bool cut = false;  // --size given
    unsigned long long wanted = 0;
    bool force = false;
    bool quiet = false;
    bool json = false;
};

// The request from the command line; an empty error means it is good.
std::string parse_extract_request(const std::vector<std::string>& args, ExtractRequest& request) {
    const ParsedArguments parsed = parse_command_arguments(args, EXTRACT_OPTIONS);
    if (!parsed.error.empty()) return parsed.error;
    const bool has_output = parsed.has("output");
    if (parsed.positional.empty()) return has_output ? "missing IMAGE" : "missing IMAGE and OUT";
    if (parsed.positional.size() == 1 && !has_output) return "missing OUT";
    if (parsed.positional.size() == 2 && has_output) return "OUT given twice: as -o and as " + quoted_name(parsed.positional[1]);
    if (parsed.positional.size() > 2) return "unexpected argument " + quoted_name(parsed.positional[2]);
    request.image_name = parsed.positional[0];
    request.out_name = has_output ? parsed.values.at("output") : parsed.positional[1];
    request.force = parsed.has(FORCE_OPTION.name);
    request.quiet = parsed.has(QUIET_OPTION.name);
    request.json = parsed.has(JSON_OPTION.name);
    request.cut = parsed.has("size");
    if (request.cut) {
        const std::string& text = parsed.values.at("size");
        if (!parse_unsigned(text, std::numeric_limits<unsigned long long>::max(), request.wanted)) {
            return "--size needs a whole number of bytes, not " + quoted_name(text);
        }
        if (request.wanted == 0) return "--size must be at least 1";
    }
    return "";
}

// Raw boot code as SpinLoad -t wrote it: its pages, without the last byte
// when that is zero, since SpinLoad -t writes one page more than whole pages
// (256 bytes -> 2 pages) and so wrote at most 255 of the last page's bytes.
void trim_raw_code(const ImageFacts& facts, std::vector<uint8_t>& program) {
    if (facts.boot.max_input_size == 0 || program.size() != facts.boot.max_input_size + 1) return;
    if (program.back() == 0) program.pop_back();
}

// The program's bytes, cut to --size; a failure (with its status) otherwise.
bool program_to_write(const DiskFile& disk, const ExtractRequest& request, std::vector<uint8_t>& program,
                      CommandOutput& failure) {
    const ImageFacts& facts = disk.facts;
    const std::string image = quoted_name(request.image_name);
    if (facts.boot.mode == BootMode::unknown) {
        failure = command_error(image + " has unknown boot code (boot header " + boot_header_text(facts.boot) +
                                "); there is no program to extract");
        return false;
    }
    program = program_bytes(facts, disk.image.data(), disk.image.size());
    if (program.empty()) {
        failure = command_error(image + " holds no program");
        return false;
    }
    if (request.cut) {
        if (request.wanted > program.size()) {
            failure = usage_error("extract", "--size " + std::to_string(request.wanted) + " is more than the " +
                                                 std::to_string(program.size()) + " bytes on " + image);
            return false;
        }
        program.resize(static_cast<size_t>(request.wanted));
    } else if (facts.boot.mode == BootMode::raw_boot_track) {
        trim_raw_code(facts, program);
    }
    return true;
}

// Warnings about the bytes, for stderr.
std::string extract_warnings(const DiskFile& disk, const ExtractRequest& request) {
    std::string text;
    for (const std::string& problem : disk_decode_problems(disk)) {
        text += "spindisk: warning: " + quoted_name(request.image_name) + ": " + problem + "\n";
    }
    for (const ImageWarning& warning : disk.facts.warnings) {
        for (const WarningCode code : WARNINGS_ABOUT_THE_BYTES) {
            if (warning.code == code) text += "spindisk: warning: " + warning.message + "\n";
        }
    }
    return text;
}

// What was written and the SpinLoad command that puts it on a disk again,
// then the notes: whether that command makes this very disk, and why not.
std::string extract_summary(const DiskFile& disk, const ExtractRequest& request, const std::vector<uint8_t>& program) {
    const ImageFacts& facts = disk.facts;
    Rebuild rebuild = rebuild_command(facts);
    const std::string difference = rebuild_difference(disk, rebuild, program);
    const bool to_stdout = names_standard_output(request.out_name);
    const std::string file_word = to_stdout ? "FILE" : input_word(request.out_name);
    if (request.json) {
        return json_report({
            {"output", to_stdout ? JSON_NULL : json_string(request.out_name)},
            {"size", json_number(program.size())},
            {"boot", json_string(facts.boot.mode == BootMode::raw_boot_track ? "raw" : "loader")},
            {"loader", facts.boot.mode == BootMode::raw_boot_track ? JSON_NULL : json_string(loader_info(facts.boot.loader).name)},
            {"load_address", json_number(facts.boot.mode == BootMode::raw_boot_track ? facts.boot.load_address
                                                                           : facts.program.load_address)},
            {"exec_address", json_number(facts.boot.exec_address)},
            {"spinload_command", json_string("SpinLoad" + rebuild.options + " " + file_word)},
            {"same_disk", json_bool(difference.empty())},
            {"difference", difference.empty() ? JSON_NULL : json_string(difference)},
        });
    }
    std::string text = "wrote " + count_text(program.size(), "byte") + " to " + output_name_text(request.out_name) + "\n";
    text += boot_summary(facts) + ": SpinLoad" + rebuild.options + " " + file_word + "\n";
    if (to_stdout) text += "note: FILE stands for a file holding what went to standard output\n";
    if (!difference.empty()) text += NOT_EXACT + difference + "\n";
    if (facts.boot.mode == BootMode::raw_boot_track && !request.cut && facts.boot.min_input_size > 0) {
        text += "note: the image does not record the code's exact length: SpinLoad -t wrote " +
                std::to_string(facts.boot.min_input_size) + " to " + std::to_string(facts.boot.max_input_size) +
                " bytes; --size N cuts OUT to N bytes\n";
    }
    return text;
}

}  // namespace

CommandOutput run_extract(const std::vector<std::string>& args) {
    ExtractRequest request;
    const std::string usage = parse_extract_request(args, request);
    if (!usage.empty()) return usage_error("extract", usage);

    DiskFile disk;
    std::string error;
    if (!load_disk_file(request.image_name, disk, error)) return command_error(error);
    std::vector<uint8_t> program;
    CommandOutput output;
    if (!program_to_write(disk, request, program, output)) return output;
    if (!deliver_output(request.out_name, request.force, program, output)) return output;
    add_report(output, request.out_name, extract_summary(disk, request, program), extract_warnings(disk, request),
               request.quiet);
    return output;
}
