// spindisk put: a file (or a BASIC listing, tokenised) onto free tracks of
// an OS-65D disk and into its directory.
#include <limits>

#include "fileio/input_file.h"
#include "os65d/basic_file.h"
#include "os65d/disk_writer.h"
#include "os65d/file_system.h"
#include "report/json_writer.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/os65d_output.h"
#include "spindisk/output_writing.h"

const char PUT_USAGE[] =
    "Usage: spindisk put DISK FILE --name NAME [--from-listing] [--tracks N-M]\n"
    "                    [--force] [-q] [--json] (-o OUT | --in-place)\n"
    "Puts FILE's bytes onto free tracks of the OS-65D disk DISK and enters them\n"
    "in its directory as NAME (up to six characters, stored in upper case).\n"
    "Each track gets its header and one sector as OS-65D writes them: 8 pages\n"
    "on a 5.25-inch disk, 12 on an 8-inch one; the last track is filled with\n"
    "zeros. The file goes on the first run of free tracks long enough, or on\n"
    "the tracks given. A name that exists, a full directory, too few free\n"
    "tracks and a disk whose file system 'spindisk dir --check' finds damaged\n"
    "are refused, and nothing is written.\n"
    "\n"
    "Options:\n"
    "  --name NAME       the file's name in the directory (required)\n"
    "  --from-listing    FILE is a BASIC listing (as 'spindisk get --listing'\n"
    "                    writes it, or typed: keywords in upper case); it is\n"
    "                    tokenised and saved as OS-65D's BASIC saves a program\n"
    "  --tracks N-M      put the file on tracks N to M (they must be free)\n"
    "  --force           replace a file of the same name, and an existing OUT\n"
    "  -o OUT            write the changed disk to OUT, in the format its\n"
    "                    extension names (.65d, .hfe, .os5, .os8)\n"
    "  --in-place        replace DISK, in its own format; the old disk stays\n"
    "                    intact until the new one is complete\n"
    "  -q, --quiet       no summary, notes or warnings (errors still)\n"
    "  --json            the summary as one JSON object (see docs/spindisk.md)\n"
    "  --help            show this text\n"
    "\n"
    "Exit status: 0 written, 1 failure (the message says whether anything was\n"
    "written), 2 bad usage.\n";

namespace {

// FILE is read up to 1u << 20 = 1048576 bytes, whether it is a listing or raw bytes.
constexpr uint64_t LISTING_READ_LIMIT = 1u << 20;

// "17-19" or "20" into first and last; false when it is neither.
bool parse_track_range(const std::string& text, int& first, int& last) {
    // The first dash splits the text: "17-19" gives 17 and 19, "20" gives 20 and 20; each part is
    // parsed with 255 as its bound.
    const size_t dash = text.find('-');
    unsigned long long a = 0, b = 0;
    const unsigned long long most = 255;
    if (dash == std::string::npos) {
        if (!parse_unsigned(text, most, a)) return false;
        b = a;
    } else if (!parse_unsigned(text.substr(0, dash), most, a) || !parse_unsigned(text.substr(dash + 1), most, b)) {
        return false;
    }
    // Both values are at most 255 here, so the casts to int keep them exactly.
    first = static_cast<int>(a);
    last = static_cast<int>(b);
    return true;
}

}  // namespace

CommandOutput run_put(const std::vector<std::string>& args) {
    // "name" and "tracks" take values; the shared options come from the writing and OS-65D output
    // modules.
    const ParsedArguments parsed = parse_command_arguments(
        args, {{"name", true}, {"from-listing", false}, {"tracks", true}, FORCE_OPTION, QUIET_OPTION, JSON_OPTION, OUTPUT_OPTION,
               IN_PLACE_OPTION});
    // Checks run in order: option errors, the count of DISK and FILE, then the required --name.
    if (!parsed.error.empty()) return usage_error("put", parsed.error);
    if (parsed.positional.size() < 2) return usage_error("put", parsed.positional.empty() ? "missing DISK and FILE" : "missing FILE");
    if (parsed.positional.size() > 2) return usage_error("put", "unexpected argument " + quoted_name(parsed.positional[2]));
    if (!parsed.has("name")) return usage_error("put", "missing --name NAME");
    const std::string& disk_name = parsed.positional[0];
    const std::string& file_name = parsed.positional[1];
    PutRequest request;
    std::string error;
    // The name is converted to its stored form before DISK is loaded, so a bad name is a usage
    // error without reading anything.
    if (!stored_name_for(parsed.values.at("name"), request.stored_name, error)) return usage_error("put", error);
    // Without --tracks the request keeps its own track defaults and put_file picks the tracks.
    if (parsed.has("tracks") && !parse_track_range(parsed.values.at("tracks"), request.first_track, request.last_track)) {
        return usage_error("put", "--tracks needs N-M (or N), track numbers, not " + quoted_name(parsed.values.at("tracks")));
    }
    // --force plays two parts: replacing a same-named file in the directory here, and overwriting
    // an existing OUT below.
    request.replace = parsed.has(FORCE_OPTION.name);

    DiskFile disk;
    // The disk is loaded before the destination is taken because --in-place and the format check
    // need its kind and geometry.
    if (!load_disk_file(disk_name, disk, error)) return command_error(error);
    DiskDestination destination;
    error = take_destination(parsed, disk_name, disk, destination);
    if (!error.empty()) return usage_error("put", error);
    // --in-place already replaces; --force extends that to an -o OUT that exists.
    destination.replace = destination.replace || parsed.has(FORCE_OPTION.name);

    std::vector<uint8_t> bytes;
    const WholeFileStatus status = read_whole_file(file_name, LISTING_READ_LIMIT, bytes);
    // A read failure is a command failure with exit status 1, not bad usage.
    if (status != WholeFileStatus::ok) return command_error(file_read_error(status, file_name, LISTING_READ_LIMIT));
    if (parsed.has("from-listing")) {
        std::vector<uint8_t> file;
        // Tokenising uses the disk geometry's bytes per file track; the tokenised file then
        // replaces the bytes read, so the size reported later is the tokenised one.
        if (!tokenise_listing(std::string(bytes.begin(), bytes.end()), file_track_bytes(*disk.geometry), file, error)) {
            return command_error(quoted_name(file_name) + ": " + error);
        }
        bytes = file;
    }
    request.bytes = bytes;
    PutResult result;
    const std::string shown = display_name(request.stored_name);
    // put_file changes only the disk in memory; nothing reaches a file until write_os65d_disk
    // runs.
    if (!put_file(disk, request, result, error)) {
        // The one refusal an option overrides, said in the house order.
        if (result.name_taken) {
            return refusal("'" + shown + "' is on " + quoted_name(disk_name) + " already, tracks " +
                               std::to_string(result.first_track) + "-" + std::to_string(result.last_track),
                           "give the file another --name", "--force replaces it");
        }
        // Every refusal other than a taken name ends here, with put_file's reason after the name
        // and disk.
        return command_error("cannot put '" + shown + "' on " + quoted_name(disk_name) + ": " + error);
    }
    size_t size = 0;
    CommandOutput output;
    // On failure output already holds the message, so it is returned as it stands.
    if (!write_os65d_disk(disk, result.changed_tracks, destination, size, output)) return output;
    std::string summary;
    if (parsed.has(JSON_OPTION.name)) {
        // Directory entries are shown counting from 1: entry 0 is reported as 1, the same as in
        // the text summary.
        std::vector<JsonField> fields = {
            {"name", json_string(display_name(request.stored_name))},
            {"replaced", json_bool(result.replaced)},
            {"first_track", json_number(static_cast<uint64_t>(result.first_track))},
            {"last_track", json_number(static_cast<uint64_t>(result.last_track))},
            {"size", json_number(bytes.size())},
            {"directory_entry", json_number(static_cast<uint64_t>(result.entry + 1))},
        };
        // The written disk's fields follow put's own, so one JSON object describes both the put
        // and the file written.
        for (const JsonField& field : written_disk_json(destination, disk, size)) fields.push_back(field);
        summary = json_report(fields);
    } else {
        // Tracks 17 to 19 give a count of 3 and read "tracks 17-19"; a single track reads "track
        // 20".
        const int count = result.last_track - result.first_track + 1;
        summary = std::string(result.replaced ? "replaced '" : "put '") + display_name(request.stored_name) + "' on " +
                  (count == 1 ? "track " + std::to_string(result.first_track)
                              : "tracks " + std::to_string(result.first_track) + "-" +
                                    std::to_string(result.last_track)) +
                  ": " + std::to_string(bytes.size()) + " bytes, directory entry " + std::to_string(result.entry + 1) +
                  "\n" + written_disk_text(destination, disk, size);
    }
    // put passes no warnings of its own; -q suppresses the summary, and the destination name
    // decides whether it goes to standard output or after the bytes on standard error.
    add_report(output, destination.name, summary, "", parsed.has(QUIET_OPTION.name));
    return output;
}
