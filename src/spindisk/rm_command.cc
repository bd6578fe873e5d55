// spindisk rm: a file out of an OS-65D disk's directory, as OS-65D's DELETE
// takes it out.
#include "os65d/disk_writer.h"
#include "os65d/file_system.h"
#include "report/json_writer.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/os65d_output.h"
#include "spindisk/output_writing.h"

// Takes one named file out of an OS-65D disk's directory and writes the changed disk either to a
// new file or over the original. run_rm checks its arguments and turns NAME into the form the
// directory stores. It then loads the disk, settles where the output goes, reads the directory,
// finds the entry, removes it and writes the disk. The summary reports the removed entry's tracks
// and its directory position, as text or as one JSON object.
const char RM_USAGE[] =
    "Usage: spindisk rm DISK NAME (-o OUT | --in-place) [--force] [-q] [--json]\n"
    "Frees the directory entry of the file NAME on the OS-65D disk DISK, as\n"
    "OS-65D's DELETE does: the entry becomes free and the file's tracks keep\n"
    "their bytes (they count as free tracks again).\n"
    "\n"
    "Options:\n"
    "  -o OUT       write the changed disk to OUT, in the format its extension\n"
    "               names (.65d, .hfe, .os5, .os8)\n"
    "  --in-place   replace DISK, in its own format; the old disk stays intact\n"
    "               until the new one is complete\n"
    "  --force      overwrite OUT if it exists\n"
    "  -q, --quiet  no summary, notes or warnings (errors still)\n"
    "  --json       the summary as one JSON object (see docs/spindisk.md)\n"
    "  --help       show this text\n"
    "\n"
    "Exit status: 0 written, 1 failure (the message says whether anything was\n"
    "written), 2 bad usage.\n";

CommandOutput run_rm(const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_command_arguments(args, {FORCE_OPTION, QUIET_OPTION, JSON_OPTION, OUTPUT_OPTION, IN_PLACE_OPTION});
    if (!parsed.error.empty()) return usage_error("rm", parsed.error);
    // Zero positionals means both are missing and one means only NAME is missing, so the message
    // names exactly what to add.
    if (parsed.positional.size() < 2) return usage_error("rm", parsed.positional.empty() ? "missing DISK and NAME" : "missing NAME");
    if (parsed.positional.size() > 2) return usage_error("rm", "unexpected argument " + quoted_name(parsed.positional[2]));
    const std::string& disk_name = parsed.positional[0];
    std::string stored, error;
    // A NAME that has no stored form is bad usage (exit 2), found before the disk is even opened.
    if (!stored_name_for(parsed.positional[1], stored, error)) return usage_error("rm", error);
    DiskFile disk;
    // A disk that cannot be loaded is a plain failure, not a usage error.
    if (!load_disk_file(disk_name, disk, error)) return command_error(error);
    DiskDestination destination;
    // Problems choosing between -o and --in-place are usage errors, but they can only be checked
    // once the disk is loaded.
    error = take_destination(parsed, disk_name, disk, destination);
    if (!error.empty()) return usage_error("rm", error);
    // An existing OUT is overwritten only with --force, unless the chosen destination already
    // replaces a file.
    destination.replace = destination.replace || parsed.has(FORCE_OPTION.name);
    Os65dDirectory directory;
    std::string why;
    if (!read_directory(disk, directory, why)) {
        return command_error(quoted_name(disk_name) + " has no OS-65D directory: " + why);
    }
    // A null result means NAME is not in the directory, and that case is refused with a hint
    // instead of failing silently.
    const Os65dEntry* entry = find_entry(directory, stored);
    if (!entry) {
        return refusal("no file '" + display_name(stored) + "' on " + quoted_name(disk_name),
                       "'spindisk dir' lists its files");
    }
    // The entry is copied before remove_file changes the disk, so the summary shows its tracks and
    // slot as they were found.
    const Os65dEntry removed = *entry;
    if (remove_file(disk, stored, error) < 0) return command_error(error);
    size_t size = 0;
    CommandOutput output;
    // Only the directory's track is passed, since the file's own tracks keep their bytes; on
    // failure output already holds the error.
    if (!write_os65d_disk(disk, {directory.track}, destination, size, output)) return output;
    std::string summary;
    if (parsed.has(JSON_OPTION.name)) {
        std::vector<JsonField> fields = {
            {"name", json_string(display_name(stored))},
            {"first_track", json_number(static_cast<uint64_t>(removed.first_track))},
            {"last_track", json_number(static_cast<uint64_t>(removed.last_track))},
            {"directory_entry", json_number(static_cast<uint64_t>(removed.index + 1))},
        };
        for (const JsonField& field : written_disk_json(destination, disk, size)) fields.push_back(field);
        summary = json_report(fields);
    } else {
        summary = "removed '" + display_name(stored) + "' (tracks " + std::to_string(removed.first_track) + "-" +
                  std::to_string(removed.last_track) + ", directory entry " + std::to_string(removed.index + 1) +
                  ")\n" + written_disk_text(destination, disk, size);
    }
    // With -q the summary is dropped; errors still come through output.
    add_report(output, destination.name, summary, "", parsed.has(QUIET_OPTION.name));
    return output;
}
