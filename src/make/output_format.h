// make's output by name: the disk file format an output name or an
// --output-format name asks for, the extension each takes, the default
// output name, and the output file's bytes in that format. hfe, convert,
// boot's --save-disk and the page choose and encode their outputs the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk_file.h"  // DiskFileKind
#include "image/geometry.h"
#include "signal/disk_signal.h"

// The format an output name asks for by its extension, in any case: .65d,
// .hfe, or .os5 / .os8 (an osiemu bit stream of a 5.25-inch / 8-inch disk).
struct OutputFormat {
    DiskFileKind kind;
    DiskFormat stream_disk;  // for an osiemu bit stream: the disk its extension names
};

// False for any other extension.
bool output_format_for_name(const std::string& name, OutputFormat& format);

// The extension an output of this kind takes: .65d, .hfe, .os5 or .os8.
const char* output_extension(DiskFileKind kind, DiskFormat disk);

// The names --output-format takes: "65d", "hfe", "osi"; false for any other.
bool output_kind_from_name(const std::string& name, DiskFileKind& kind);

// INPUT's name with its last extension (a dot in the file's own name, not
// at its start) replaced by the output's: game.bin -> game.65d, a.b/prog ->
// a.b/prog.65d, .hidden -> .hidden.65d.
std::string default_output_name(const std::string& input_name, DiskFileKind kind, DiskFormat disk);

// The output file's bytes: the image's slots for a .65d, the disk's signal
// written as HFE or as a bit stream. False with a reason otherwise.
bool encode_disk_bytes(DiskFileKind kind, const uint8_t* slots, size_t size, const DiskSignal& signal,
                       std::vector<uint8_t>& bytes, std::string& error);

// The disk as a run left it (the file it was read from, the signal the run
// played and changed, the tracks it wrote) as the bytes of a file of this
// kind: the signal as it stands for HFE and bit streams, the slots for a
// .65d. False with a reason when a .65d cannot hold the disk exactly (see
// slots_after_run) or the signal does not fit the format.
bool encode_disk_after_run(DiskFileKind kind, const DiskFile& disk, const DiskSignal& signal,
                           const std::vector<int>& written, std::vector<uint8_t>& bytes, std::string& error);
