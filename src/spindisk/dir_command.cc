// spindisk dir: an OS-65D disk's directory, and (--check) its health.
#include "os65d/file_system.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/output_writing.h"
#include "report/dir_report.h"

// Runs the dir command on one DISK, with optional --json and --check: it loads the disk, reads its
// OS-65D directory, and has make_dir_report build the listing, running the checks only when
// --check is given. The report is printed as text or JSON on standard output. Any problems it
// holds add a one-line count on standard error and set the status to failure, so a complete
// listing can still exit 1.
const char DIR_USAGE[] =
    "Usage: spindisk dir [--json] [--check] DISK\n"
    "Lists the files of an OS-65D disk in the order of its directory: each\n"
    "file's name, first and last track and size in bytes, then the free\n"
    "directory entries and the free tracks. DISK is a .65d image, an HFE file\n"
    "or an osiemu bit stream (.os5/.os8). A disk without an OS-65D directory\n"
    "(SpinLoad's own disks among them) is refused.\n"
    "\n"
    "Options:\n"
    "  --check    examine every track as OSI's disk utility does: the track\n"
    "             header and its number, each sector's mark, number, page count\n"
    "             and end mark, sectors that run past the track, tracks that did\n"
    "             not decode cleanly, directory entries that point at unformatted\n"
    "             or missing tracks, two files on one track; exit 1 on any problem\n"
    "  --json     print the same as one JSON object (see docs/spindisk.md)\n"
    "  --help     show this text\n"
    "\n"
    "Exit status: 0 listed (and no problem found), 1 failure or problems, 2 bad usage.\n";

CommandOutput run_dir(const std::vector<std::string>& args) {
    // check is a flag that takes no value.
    const ParsedArguments parsed = parse_command_arguments(args, {JSON_OPTION, {"check", false}});
    if (!parsed.error.empty()) return usage_error("dir", parsed.error);
    if (parsed.positional.empty()) return usage_error("dir", "missing DISK");
    // Only one disk is taken per run; the error names the first extra argument.
    if (parsed.positional.size() > 1) return usage_error("dir", "unexpected argument " + quoted_name(parsed.positional[1]));
    const std::string& name = parsed.positional[0];
    DiskFile disk;
    std::string error;
    if (!load_disk_file(name, disk, error)) return command_error(error);
    Os65dDirectory directory;
    // A disk that loads but has no directory is a command failure, not bad usage, and
    // read_directory's reason is appended.
    if (!read_directory(disk, directory, error)) return command_error(quoted_name(name) + " has no OS-65D directory: " + error);
    const DirReport report = make_dir_report(disk, directory, parsed.has("check"));
    CommandOutput output;
    output.out = parsed.has(JSON_OPTION.name) ? dir_json(report) : dir_text(report);
    if (!report.problems.empty()) {
        // The word is singular only for exactly one problem, so two give "2 problems (--check)".
        output.err = "spindisk: " + quoted_name(name) + ": " + std::to_string(report.problems.size()) +
                     (report.problems.size() == 1 ? " problem" : " problems") + " (--check)\n";
        output.status = STATUS_FAILURE;
    }
    return output;
}
