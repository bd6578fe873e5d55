// spindisk format-data: a blank OS-65D data disk.
#include "os65d/disk_writer.h"
#include "report/json_writer.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/os65d_output.h"
#include "spindisk/output_writing.h"

// Implements the format-data command. It parses OUT and the optional disk size, picks a geometry,
// builds a blank data-disk image in memory and reads its facts back. It then hands tracks 1
// through the geometry's last track to write_os65d_disk. The size starts as 5.25-inch, is replaced
// by an osiemu stream extension's own size, and is replaced again by --disk, which wins over both.
// After a successful write, the summary (text or JSON) names the last formatted track and the
// directory track, and add_report prints it unless -q is given.
const char FORMAT_DATA_USAGE[] =
    "Usage: spindisk format-data OUT [--disk 5|8] [--force] [-q] [--json]\n"
    "Writes a blank OS-65D data disk as OS-65D's \"create blank data diskette\"\n"
    "makes it: every track from 1 on formatted with its header, and an empty\n"
    "directory (track 12 on 5.25-inch disks, track 8 on 8-inch ones). Track 0\n"
    "stays blank: the disk boots nothing. OUT's extension names the format\n"
    "(.65d, .hfe, .os5, .os8).\n"
    "\n"
    "Options:\n"
    "  --disk 5|8   a 5.25-inch (default; .os8 implies 8) or 8-inch disk\n"
    "  --force      overwrite OUT if it exists\n"
    "  -q, --quiet  no summary, notes or warnings (errors still)\n"
    "  --json       the summary as one JSON object (see docs/spindisk.md)\n"
    "  --help       show this text\n"
    "\n"
    "Exit status: 0 written, 1 failure (the message says whether anything was\n"
    "written), 2 bad usage.\n";

CommandOutput run_format_data(const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_command_arguments(args, {{"disk", true}, FORCE_OPTION, QUIET_OPTION, JSON_OPTION});
    if (!parsed.error.empty()) return usage_error("format-data", parsed.error);
    if (parsed.positional.empty()) return usage_error("format-data", "missing OUT");
    if (parsed.positional.size() > 1) return usage_error("format-data", "unexpected argument " + quoted_name(parsed.positional[1]));
    DiskDestination destination;
    destination.name = parsed.positional[0];
    destination.replace = parsed.has(FORCE_OPTION.name);
    OutputFormat named{};
    DiskFormat format = DiskFormat::mini;
    // Only an osiemu stream name carries a disk size: out.os8 selects the 8-inch format here,
    // while out.hfe or out.65d leave 5.25-inch in place.
    if (output_format_for_name(destination.name, named) && named.kind == DiskFileKind::osi_stream) format = named.stream_disk;
    if (parsed.has("disk")) {
        const std::string& size = parsed.values.at("disk");
        // Any other value, including an empty one, is a usage error (exit 2) before anything is
        // built or written.
        if (size != "5" && size != "8") return usage_error("format-data", "--disk needs 5 or 8, not " + quoted_name(size));
        format = size == "8" ? DiskFormat::full : DiskFormat::mini;
    }
    // This check runs after --disk so that the name is tested against the size finally chosen, as
    // with out.os5 given together with --disk 8. A non-empty error becomes a usage error.
    const std::string error = destination_format(destination.name, format, destination.format);
    if (!error.empty()) return usage_error("format-data", error);

    DiskFile disk;
    disk.kind = DiskFileKind::image;
    disk.geometry = &geometry_for(format);
    disk.image = blank_data_disk(*disk.geometry);
    // disk.facts come from reading the freshly built image back, the same analysis a loaded image
    // gets.
    disk.facts = read_image(disk.image.data(), disk.image.size());
    std::vector<int> tracks;
    // Track 0 is left out of the list, so it stays blank. If last_track were 39, this would list
    // 39 tracks, 1 to 39.
    for (int t = 1; t <= disk.geometry->last_track; t++) tracks.push_back(t);
    size_t size = 0;
    CommandOutput output;
    // On failure, write_os65d_disk has already put its message and status into output, so output
    // is returned as it stands and no summary is built.
    if (!write_os65d_disk(disk, tracks, destination, size, output)) return output;
    std::string summary;
    if (parsed.has(JSON_OPTION.name)) {
        std::vector<JsonField> fields = written_disk_json(destination, disk, size);
        // The directory track is added, as a number, to the fields common to every written disk.
        fields.push_back({"directory_track", json_number(static_cast<uint64_t>(disk.geometry->directory_track))});
        summary = json_report(fields);
    } else {
        summary = written_disk_text(destination, disk, size) + "blank OS-65D data disk: tracks 1-" +
                  std::to_string(disk.geometry->last_track) + " formatted, an empty directory on track " +
                  std::to_string(disk.geometry->directory_track) + "; it boots nothing\n";
    }
    add_report(output, destination.name, summary, "", parsed.has(QUIET_OPTION.name));
    return output;
}
