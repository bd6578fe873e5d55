// spindisk get: a file of an OS-65D disk written out as its bytes, or as
// the listing OS-65D's LIST prints for a BASIC file.
#include "os65d/basic_file.h"
#include "os65d/file_system.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/output_writing.h"

const char GET_USAGE[] =
    "Usage: spindisk get DISK NAME [-o OUT | -o -] [--listing] [--force]\n"
    "Writes the file NAME of an OS-65D disk to OUT: its tracks' sectors, page\n"
    "after page in track order (a BASIC file with its five-byte header). NAME\n"
    "is matched as OS-65D matches it: up to six characters, in upper case\n"
    "('hang' finds HANG; BEXEC* is a name). DISK is a .65d image, an HFE file\n"
    "or an osiemu bit stream. A file with a track that did not decode cleanly\n"
    "or a broken sector is refused.\n"
    "\n"
    "Options:\n"
    "  -o OUT      the file to write; '-' for standard output (default: NAME\n"
    "              with characters other than letters, digits, '-' and '_' as\n"
    "              '_', and .bin, or .bas with --listing)\n"
    "  --listing   write a BASIC file as OS-65D's LIST prints it; refuses a\n"
    "              file that is not BASIC (an assembler source, a data file)\n"
    "  --force     overwrite OUT if it exists\n"
    "  --help      show this text\n"
    "\n"
    "Exit status: 0 written, 1 failure, 2 bad usage.\n";

namespace {

const char STANDARD_OUTPUT[] = "-";

// A file name from an OS-65D name: BEXEC* -> BEXEC_.
std::string safe_file_name(const std::string& name) {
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
        parse_command_arguments(args, {{"output", true, 'o'}, {"listing", false}, {"force", false}});
    if (!parsed.error.empty()) return usage_error("get", parsed.error);
    if (parsed.positional.size() < 2) return usage_error("get", parsed.positional.empty() ? "missing DISK and NAME" : "missing NAME");
    if (parsed.positional.size() > 2) return usage_error("get", "unexpected argument " + quoted_name(parsed.positional[2]));
    const std::string& disk_name = parsed.positional[0];
    std::string stored, error;
    if (!stored_name_for(parsed.positional[1], stored, error)) return usage_error("get", error);
    const bool listing = parsed.has("listing");

    DiskFile disk;
    if (!load_disk_file(disk_name, disk, error)) return command_error(error);
    Os65dDirectory directory;
    if (!read_directory(disk, directory, error)) {
        return command_error(quoted_name(disk_name) + " has no OS-65D directory: " + error);
    }
    const Os65dEntry* entry = find_entry(directory, stored);
    const std::string shown = display_name(stored);
    if (!entry) return command_error("no file '" + shown + "' on " + quoted_name(disk_name) + " (spindisk dir lists them)");
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(disk, *entry, bytes, error)) {
        return command_error("cannot read '" + shown + "' from " + quoted_name(disk_name) + ": " + error);
    }
    std::string what = std::to_string(bytes.size()) + " bytes of '" + shown + "'";
    if (listing) {
        std::string text;
        if (!basic_listing(bytes, text, error)) return command_error("'" + shown + "' is not a BASIC file: " + error);
        bytes.assign(text.begin(), text.end());
        size_t lines = 0;
        for (const char c : text) lines += c == '\n' ? 1 : 0;
        what = "the listing of '" + shown + "' (" + std::to_string(lines) + (lines == 1 ? " line" : " lines") + ")";
    }
    const std::string out_name = parsed.has("output") ? parsed.values.at("output")
                                                      : safe_file_name(shown) + (listing ? ".bas" : ".bin");
    CommandOutput output;
    if (out_name == STANDARD_OUTPUT) {
        output.out.assign(bytes.begin(), bytes.end());
        return output;
    }
    error = write_output_file(out_name, parsed.has("force"), bytes, output.err);
    if (!error.empty()) return command_error(error);
    output.out = "wrote " + what + " to " + quoted_name(out_name) + "\n";
    return output;
}
