// Where put, rm and format-data write an OS-65D disk: a new file whose
// extension picks the format (as convert does), or the disk itself replaced
// through the failure-safe output; and the words for what was written.
#pragma once

#include <string>
#include <vector>

#include "disk/disk_file.h"
#include "spindisk/arguments.h"
#include "spindisk/command.h"
#include "make/output_format.h"
#include "report/json_writer.h"

struct DiskDestination {
    std::string name;
    OutputFormat format{};
    bool replace = false;  // the name may exist: --in-place, or --force
};

// The options every writing command of the file system takes.
extern const OptionSpec OUTPUT_OPTION;    // -o OUT, --output OUT
extern const OptionSpec IN_PLACE_OPTION;  // --in-place

// -o OUT or --in-place (exactly one) for DISK read as disk; "" when good,
// else what is wrong, for bad usage.
std::string take_destination(const ParsedArguments& parsed, const std::string& disk_name, const DiskFile& disk,
                             DiskDestination& destination);

// OUT's format from its extension, checked against the disk's size; "" or
// what is wrong, for bad usage.
std::string destination_format(const std::string& name, DiskFormat disk, OutputFormat& format);

// Writes the disk's slots (a .65d) or its signal with the changed tracks laid
// out as OS-65D writes them (HFE, bit stream), through deliver_output: output
// then names the file written (and carries the warning of a directory that
// could not be synced); size is the file's. False with output the failure.
bool write_os65d_disk(DiskFile& disk, const std::vector<int>& changed_tracks, const DiskDestination& destination,
                      size_t& size, CommandOutput& output);

// "wrote 'x.os5': osiemu bit stream, 5.25-inch, 40 tracks, 133376 bytes\n"
std::string written_disk_text(const DiskDestination& destination, const DiskFile& disk, size_t size);

// The fields of the disk written, for the JSON summaries of put, rm and
// format-data: output, output_format, disk, track_count, file_size.
std::vector<JsonField> written_disk_json(const DiskDestination& destination, const DiskFile& disk, size_t size);
