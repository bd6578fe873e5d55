// spindisk format-data: a blank OS-65D data disk.
#include "os65d/disk_writer.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "spindisk/os65d_output.h"

const char FORMAT_DATA_USAGE[] =
    "Usage: spindisk format-data OUT [--disk 5|8] [--force]\n"
    "Writes a blank OS-65D data disk as OS-65D's \"create blank data diskette\"\n"
    "makes it: every track from 1 on formatted with its header, and an empty\n"
    "directory (track 12 on 5.25-inch disks, track 8 on 8-inch ones). Track 0\n"
    "stays blank: the disk boots nothing. OUT's extension names the format\n"
    "(.65d, .hfe, .os5, .os8).\n"
    "\n"
    "Options:\n"
    "  --disk 5|8   a 5.25-inch (default; .os8 implies 8) or 8-inch disk\n"
    "  --force      overwrite OUT if it exists\n"
    "  --help       show this text\n"
    "\n"
    "Exit status: 0 written, 1 failure, 2 bad usage.\n";

CommandOutput run_format_data(const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_command_arguments(args, {{"disk", true}, {"force", false}});
    if (!parsed.error.empty()) return usage_error("format-data", parsed.error);
    if (parsed.positional.empty()) return usage_error("format-data", "missing OUT");
    if (parsed.positional.size() > 1) return usage_error("format-data", "unexpected argument " + quoted_name(parsed.positional[1]));
    DiskDestination destination;
    destination.name = parsed.positional[0];
    destination.replace = parsed.has("force");
    OutputFormat named{};
    DiskFormat format = DiskFormat::mini;
    if (output_format_for_name(destination.name, named) && named.kind == DiskFileKind::osi_stream) format = named.stream_disk;
    if (parsed.has("disk")) {
        const std::string& size = parsed.values.at("disk");
        if (size != "5" && size != "8") return usage_error("format-data", "--disk needs 5 or 8, not " + quoted_name(size));
        format = size == "8" ? DiskFormat::full : DiskFormat::mini;
    }
    const std::string error = destination_format(destination.name, format, destination.format);
    if (!error.empty()) return usage_error("format-data", error);

    DiskFile disk;
    disk.kind = DiskFileKind::image;
    disk.geometry = &geometry_for(format);
    disk.image = blank_data_disk(*disk.geometry);
    disk.facts = read_image(disk.image.data(), disk.image.size());
    std::vector<int> tracks;
    for (int t = 1; t <= disk.geometry->last_track; t++) tracks.push_back(t);
    size_t size = 0;
    std::string warning;
    const std::string written = write_os65d_disk(disk, tracks, destination, size, warning);
    if (!written.empty()) return command_error(written);
    CommandOutput output;
    output.err = warning;
    output.out = written_disk_text(destination, disk, size);
    output.out += "blank OS-65D data disk: tracks 1-" + std::to_string(disk.geometry->last_track) +
                  " formatted, an empty directory on track " + std::to_string(disk.geometry->directory_track) +
                  "; it boots nothing\n";
    return output;
}
