// Output formats by name and extension, and the encoder for each.
#include "make/output_format.h"

#include <cctype>

#include "fileio/paths.h"
#include "format/hfe_writer.h"
#include "format/osi_stream_format.h"
#include "format/osi_stream_writer.h"

namespace {

const char IMAGE_EXTENSION[] = ".65d";
const char HFE_EXTENSION[] = ".hfe";

// Gives the last extension with its dot, lowercased, or "" when there is no dot or the last dot
// lies in a directory name: "Disks.v2/Game.HFE" gives ".hfe", "a.b/prog" gives "".
std::string lower_extension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = name.substr(dot);
    // The char goes through unsigned char because std::tolower on a negative char value is
    // undefined.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The offset of the last extension's dot in the file's own name, or npos.
size_t extension_dot(const std::string& name) {
    // The scan runs backward and stops at the first separator, so a dot in a directory never
    // counts.
    for (size_t i = name.size(); i > 0; i--) {
        const char c = name[i - 1];
        if (is_path_separator(c)) return std::string::npos;
        // A dot that opens the file's own name marks a hidden name, not an extension, so ".hidden"
        // and "dir/.x" give npos.
        if (c == '.') return i - 1 == 0 || is_path_separator(name[i - 2]) ? std::string::npos : i - 1;
    }
    return std::string::npos;
}

struct OutputKindName {
    const char* name;
    DiskFileKind kind;
};
constexpr OutputKindName OUTPUT_KIND_NAMES[] = {
    {"65d", DiskFileKind::image}, {"hfe", DiskFileKind::hfe}, {"osi", DiskFileKind::osi_stream}};

}  // namespace

bool output_format_for_name(const std::string& name, OutputFormat& format) {
    const std::string extension = lower_extension(name);
    // Only a bit stream's extension names a disk, so for .65d and .hfe the disk field is just set
    // to mini.
    if (extension == IMAGE_EXTENSION || extension == HFE_EXTENSION) {
        format = {extension == IMAGE_EXTENSION ? DiskFileKind::image : DiskFileKind::hfe, DiskFormat::mini};
        return true;
    }
    // The first stream type whose extension matches wins.
    for (const OsiStreamType& type : OSI_STREAM_TYPES) {
        if (extension == type.extension) {
            format = {DiskFileKind::osi_stream, type.format};
            return true;
        }
    }
    return false;
}

const char* output_extension(DiskFileKind kind, DiskFormat disk) {
    switch (kind) {
        case DiskFileKind::image: return IMAGE_EXTENSION;
        case DiskFileKind::hfe: return HFE_EXTENSION;
        case DiskFileKind::osi_stream: return osi_stream_type_for(disk)->extension;
    }
    // This is reached only for a value outside the enum's three cases.
    return IMAGE_EXTENSION;
}

bool output_kind_from_name(const std::string& name, DiskFileKind& kind) {
    for (const OutputKindName& entry : OUTPUT_KIND_NAMES) {
        if (name == entry.name) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

std::string default_output_name(const std::string& input_name, DiskFileKind kind, DiskFormat disk) {
    // With no extension the whole name is the stem: "game.BIN" as HFE gives "game.hfe".
    const size_t dot = extension_dot(input_name);
    const std::string stem = dot == std::string::npos ? input_name : input_name.substr(0, dot);
    return stem + output_extension(kind, disk);
}

bool encode_disk_bytes(DiskFileKind kind, const uint8_t* slots, size_t size, const DiskSignal& signal,
                       std::vector<uint8_t>& bytes, std::string& error) {
    switch (kind) {
        case DiskFileKind::image:
            // A .65d is the slots copied as they are; the signal is not used. For the other two
            // kinds the slots are not read.
            bytes.assign(slots, slots + size);
            return true;
        case DiskFileKind::hfe:
            return signal_to_hfe(signal, bytes, error);
        case DiskFileKind::osi_stream:
            return signal_to_osi_stream(signal, bytes, error);
    }
    return false;
}

bool encode_disk_after_run(DiskFileKind kind, const DiskFile& disk, const DiskSignal& signal,
                           const std::vector<int>& written, std::vector<uint8_t>& bytes, std::string& error) {
    std::vector<uint8_t> slots;
    // Slots are rebuilt from the run only for a .65d. For HFE and bit streams they stay empty, and
    // the encoder writes the signal as the run left it.
    if (kind == DiskFileKind::image && !slots_after_run(disk, signal, written, slots, error)) {
        // This wraps slots_after_run's reason and names the formats that can hold the disk
        // exactly.
        error = "a .65d holds each track's bytes only, and " + error + ": save it as " +
                osi_stream_type_for(disk.geometry->format)->extension + " or .hfe";
        return false;
    }
    return encode_disk_bytes(kind, slots.data(), slots.size(), signal, bytes, error);
}
