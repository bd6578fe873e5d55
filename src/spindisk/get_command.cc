// spindisk get: a file of an OS-65D disk written out as its bytes, or as
// the listing OS-65D's LIST prints for a BASIC file.
#include "os65d/basic_file.h"
#include "os65d/file_system.h"
#include "report/json_writer.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/output_writing.h"

// Implements the get command. It converts NAME to OS-65D's stored form, loads DISK, reads its
// directory, finds the entry and reads the file's bytes; with --listing it turns a BASIC file into
// its LIST text. The bytes, raw or listed, go to deliver_output. Only after delivery succeeds is
// the summary built, as text or one JSON object, and passed to add_report. Every failure before
// delivery returns a usage error, a command error or a refusal, so nothing is written in those
// cases.
const char GET_USAGE[] =
    "Usage: spindisk get DISK NAME [-o OUT | -o -] [--listing] [--force] [-q] [--json]\n"
    "Writes the file NAME of an OS-65D disk to OUT: its tracks' sectors, page\n"
    "after page in track order (a BASIC file with its five-byte header). NAME\n"
    "is matched as OS-65D matches it: up to six characters, in upper case\n"
    "('hang' finds HANG; BEXEC* is a name). DISK is a .65d image, an HFE file\n"
    "or an osiemu bit stream. A file with a track that did not decode cleanly\n"
    "or a broken sector is refused.\n"
    "\n"
    "Options:\n"
    "  -o OUT        the file to write; '-' for standard output (default:\n"
    "                NAME with characters other than letters, digits, '-' and\n"
    "                '_' as '_', and .bin, or .bas with --listing)\n"
    "  --listing     write a BASIC file as OS-65D's LIST prints it; refuses a\n"
    "                file that is not BASIC (an assembler source, a data file)\n"
    "  --force       overwrite OUT if it exists\n"
    "  -q, --quiet   no summary, notes or warnings (errors still)\n"
    "  --json        the summary as one JSON object (see docs/spindisk.md)\n"
    "  --help        show this text\n"
    "\n"
    "With -o - the summary goes to standard error.\n"
    "Exit status: 0 written, 1 failure (the message says whether anything was\n"
    "written), 2 bad usage.\n";

namespace {

// This is the option's long name, used both to test for -o and to fetch its value.
const char OUTPUT_NAME[] = "output";

// A file name from an OS-65D name: BEXEC* -> BEXEC_.
std::string safe_file_name(const std::string& name) {
    // Each character is mapped on its own, so the result keeps the name's length: BEXEC* becomes
    // BEXEC_, and an empty name stays empty.
    std::string safe;
    for (const char c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        safe += keep ? c : '_';
    }
    return safe;
}

}  // namespace

CommandOutput run_get(const std::vector<std::string>& args) {
    const ParsedArguments parsed =
        parse_command_arguments(args, {{"output", true, 'o'}, {"listing", false}, FORCE_OPTION, QUIET_OPTION, JSON_OPTION});
    if (!parsed.error.empty()) return usage_error("get", parsed.error);
    // Two positionals are required; having none and having one get separate messages naming what
    // is missing.
    if (parsed.positional.size() < 2) return usage_error("get", parsed.positional.empty() ? "missing DISK and NAME" : "missing NAME");
    if (parsed.positional.size() > 2) return usage_error("get", "unexpected argument " + quoted_name(parsed.positional[2]));
    const std::string& disk_name = parsed.positional[0];
    std::string stored, error;
    // The name is converted before the disk is opened, so a name OS-65D cannot hold is a usage
    // error even when DISK cannot be read.
    if (!stored_name_for(parsed.positional[1], stored, error)) return usage_error("get", error);
    const bool listing = parsed.has("listing");

    DiskFile disk;
    if (!load_disk_file(disk_name, disk, error)) return command_error(error);
    Os65dDirectory directory;
    if (!read_directory(disk, directory, error)) {
        return command_error(quoted_name(disk_name) + " has no OS-65D directory: " + error);
    }
    // find_entry returns null when no entry matches, which leads to a refusal that points at
    // 'spindisk dir'.
    const Os65dEntry* entry = find_entry(directory, stored);
    // The display form of the stored name is used in every later message and in the default output
    // name.
    const std::string shown = display_name(stored);
    if (!entry) return refusal("no file '" + shown + "' on " + quoted_name(disk_name), "'spindisk dir' lists its files");
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(disk, *entry, bytes, error)) {
        return command_error("cannot read '" + shown + "' from " + quoted_name(disk_name) + ": " + error);
    }
    // The size is kept before --listing replaces the bytes with text. In JSON, file_size therefore
    // reports the file on disk, while size reports what was written.
    const size_t file_size = bytes.size();
    size_t lines = 0;
    if (listing) {
        std::string text;
        if (!basic_listing(bytes, text, error)) return command_error("'" + shown + "' is not a BASIC file: " + error);
        bytes.assign(text.begin(), text.end());
        // Lines are counted as newline characters, so text with no newline counts as zero lines.
        for (const char c : text) lines += c == '\n' ? 1 : 0;
    }
    // Without -o, the name is derived from the shown name: HANG gives HANG.bin, or HANG.bas with
    // --listing.
    const std::string out_name = parsed.has(OUTPUT_NAME) ? parsed.values.at(OUTPUT_NAME)
                                                         : safe_file_name(shown) + (listing ? ".bas" : ".bin");
    CommandOutput output;
    // On failure, deliver_output has filled output with the error, so no summary is added.
    if (!deliver_output(out_name, parsed.has(FORCE_OPTION.name), bytes, output)) return output;
    const std::string what = listing ? "the listing of '" + shown + "' (" + std::to_string(lines) +
                                           (lines == 1 ? " line" : " lines") + ")"
                                     : std::to_string(file_size) + " bytes of '" + shown + "'";
    // In JSON, output is null when writing to standard output, and lines is null without
    // --listing. The text form reads, for example, "wrote 1234 bytes of 'HANG' to …" or "wrote the
    // listing of 'HANG' (1 line) to …".
    const std::string summary =
        parsed.has(JSON_OPTION.name)
            ? json_report({
                  {"output", names_standard_output(out_name) ? JSON_NULL : json_string(out_name)},
                  {"input", json_string(disk_name)},
                  {"name", json_string(shown)},
                  {"file_size", json_number(file_size)},
                  {"listing", json_bool(listing)},
                  {"lines", listing ? json_number(lines) : JSON_NULL},
                  {"size", json_number(bytes.size())},
              })
            : "wrote " + what + " to " + output_name_text(out_name) + "\n";
    // get has no warnings of its own, so the warnings argument is empty; -q drops the summary.
    add_report(output, out_name, summary, "", parsed.has(QUIET_OPTION.name));
    return output;
}
