// The text and JSON of spindisk dir.
#include "report/dir_report.h"

#include <cstdio>

#include "base/text.h"
#include "report/json_writer.h"

// Copies the geometry and directory track, then builds one row per entry that files_of yields,
// reading each file only to learn its size and whether it reads; the bytes themselves are dropped.
// The check runs only when asked, so problems stays empty and checked false otherwise, and both
// printers then leave the check part out.
DirReport make_dir_report(const DiskFile& disk, const Os65dDirectory& directory, bool check) {
    DirReport report;
    report.geometry = disk.geometry;
    report.directory_track = directory.track;
    for (const Os65dEntry* entry : files_of(directory)) {
        DirFileRow row;
        row.entry = *entry;
        std::vector<uint8_t> bytes;
        // read_file_bytes gives the verdict and fills row.unreadable with the reason; row.bytes is
        // the count of whatever was read, which the printers show only when the row is readable.
        row.readable = read_file_bytes(disk, *entry, bytes, row.unreadable);
        row.bytes = bytes.size();
        report.files.push_back(row);
    }
    report.free_entries = free_entry_count(directory);
    report.free_tracks = free_tracks(disk, directory);
    report.checked = check;
    if (check) report.problems = check_file_system(disk, directory);
    return report;
}

namespace {

// A negative track number means the entry's BCD bytes did not give a track, so the column shows
// those two raw bytes instead and still says what the entry holds.
std::string tracks_text(const Os65dEntry& entry) {
    if (entry.first_track < 0 || entry.last_track < 0) return format_byte(entry.first_bcd) + "-" + format_byte(entry.last_bcd);
    return std::to_string(entry.first_track) + "-" + std::to_string(entry.last_track);
}

// A track that did not decode is written as null rather than a number.
std::string track_json(int track) { return track < 0 ? JSON_NULL : json_number(static_cast<uint64_t>(track)); }

}  // namespace

std::string dir_text(const DirReport& report) {
    std::string text = "OS-65D directory on track " + std::to_string(report.directory_track) + " of a " +
                       report.geometry->name + " disk:\n";
    text += "  Name    Tracks   Bytes\n";
    for (const DirFileRow& row : report.files) {
        // snprintf cuts a row that would pass 95 characters rather than overrun the buffer.
        char line[96];
        std::snprintf(line, sizeof line, "  %-6s  %-7s %6s%s\n", printable_text(row.entry.name).c_str(),
                      tracks_text(row.entry).c_str(), row.readable ? std::to_string(row.bytes).c_str() : "?",
                      row.readable ? "" : "  (unreadable, see below)");
        text += line;
    }
    text += std::to_string(report.free_entries) + " Entries free out of " + std::to_string(OS65D_ENTRY_COUNT) + "\n";
    text += "Free tracks: " + track_runs_text(report.free_tracks) + " (" + std::to_string(report.free_tracks.size()) +
            " of " + std::to_string(report.geometry->last_track) + ")\n";
    // A second pass after the totals gives each unreadable file's reason, which the table's
    // "(unreadable, see below)" points to.
    for (const DirFileRow& row : report.files) {
        if (!row.readable) text += "  " + printable_text(display_name(row.entry.name)) + ": " + row.unreadable + "\n";
    }
    // Without --check there is no Check line at all; with it, zero problems say so, and otherwise
    // the count takes the right number, e.g. 1 gives "Check: 1 problem".
    if (!report.checked) return text;
    if (report.problems.empty()) return text + "Check: no problems\n";
    text += "Check: " + std::to_string(report.problems.size()) +
            (report.problems.size() == 1 ? " problem\n" : " problems\n");
    for (const Os65dProblem& problem : report.problems) text += "  " + problem.text + "\n";
    return text;
}

// Field order follows the text report; an unreadable file's bytes are null.
std::string dir_json(const DirReport& report) {
    std::vector<std::string> files;
    for (const DirFileRow& row : report.files) {
        files.push_back(json_object({
            {"name", json_string(display_name(row.entry.name))},
            {"first_track", track_json(row.entry.first_track)},
            {"last_track", track_json(row.entry.last_track)},
            {"bytes", row.readable ? json_number(row.bytes) : JSON_NULL},
        }));
    }
    std::vector<std::string> tracks;
    for (const int t : report.free_tracks) tracks.push_back(json_number(static_cast<uint64_t>(t)));
    std::vector<JsonField> fields = {
        {"format", json_string(report.geometry->name)},
        {"directory_track", json_number(static_cast<uint64_t>(report.directory_track))},
        {"files", json_array(files)},
        {"free_entries", json_number(report.free_entries)},
        {"free_tracks", json_array(tracks)},
    };
    // "problems" appears only after a check, so a script can tell an unchecked disk (no field)
    // from a clean one (an empty array).
    if (report.checked) {
        std::vector<std::string> problems;
        for (const Os65dProblem& problem : report.problems) {
            problems.push_back(json_object({
                {"track", track_json(problem.track)},
                {"message", json_string(problem.text)},
            }));
        }
        fields.push_back({"problems", json_array(problems)});
    }
    // json_report puts json_version first and ends the object with a newline.
    return json_report(fields);
}
