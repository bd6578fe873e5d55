// Writing an OS-65D disk for put, rm and format-data.
#include "spindisk/os65d_output.h"

#include "os65d/disk_writer.h"
#include "spindisk/output_writing.h"

// The true marks that --output takes a value, as -o OUT; --in-place takes none.
const OptionSpec OUTPUT_OPTION = {"output", true, 'o'};
const OptionSpec IN_PLACE_OPTION = {"in-place", false};

// An empty result means the name is usable and format has been filled in from its extension.
std::string destination_format(const std::string& name, DiskFormat disk, OutputFormat& format) {
    if (!output_format_for_name(name, format)) {
        return "the extension of " + quoted_name(name) + " names no disk format: use .65d, .hfe, .os5 or .os8";
    }
    // A bit stream file is tied to one disk size, so a stream name whose size differs from the
    // disk's is refused before anything is written.
    if (format.kind == DiskFileKind::osi_stream && format.stream_disk != disk) {
        return quoted_name(name) + " names a bit stream of " + geometry_for(format.stream_disk).name +
               " disks, but the disk is " + geometry_for(disk).name;
    }
    return "";
}

std::string take_destination(const ParsedArguments& parsed, const std::string& disk_name, const DiskFile& disk,
                             DiskDestination& destination) {
    const bool in_place = parsed.has(IN_PLACE_OPTION.name);
    const bool out = parsed.has(OUTPUT_OPTION.name);
    // Exactly one of the two must be given: both and neither are usage errors, each with its own
    // message.
    if (in_place == out) return in_place ? "give -o OUT or --in-place, not both" : "give -o OUT or --in-place";
    if (in_place) {
        destination.name = disk_name;
        // In place keeps the disk's own kind and format, so no extension check is made on its
        // name.
        destination.format = {disk.kind, disk.geometry->format};
        destination.replace = true;
        return "";
    }
    destination.name = parsed.values.at(OUTPUT_OPTION.name);
    // The -o name's format must match the loaded disk's size; the result is "" or the usage
    // message.
    return destination_format(destination.name, disk.geometry->format, destination.format);
}

bool write_os65d_disk(DiskFile& disk, const std::vector<int>& changed_tracks, const DiskDestination& destination,
                      size_t& size, CommandOutput& output) {
    std::string error;
    // Signal outputs need the disk's signal: a .65d source first gets a whole signal laid out,
    // then the changed tracks are laid out over it, while a source already holding a signal only
    // has its changed tracks relaid.
    if (destination.format.kind != DiskFileKind::image) {
        if (disk.kind == DiskFileKind::image && !lay_out_disk_signal(disk, destination.name, nullptr, error)) {
            output = command_error(error);
            return false;
        }
        lay_out_changed_tracks(disk, changed_tracks);
    }
    std::vector<uint8_t> bytes;
    // The encoder gets both the slot image and the signal; the destination kind decides which it
    // turns into bytes.
    if (!encode_disk_bytes(destination.format.kind, disk.image.data(), disk.image.size(), disk.signal, bytes, error)) {
        output = command_error("cannot write " + quoted_name(destination.name) + " as " +
                               format_title(destination.format.kind) + ": " + error);
        return false;
    }
    // The reported size is that of the encoded file, set before delivery.
    size = bytes.size();
    return deliver_output(destination.name, destination.replace, bytes, output);
}

std::string written_disk_text(const DiskDestination& destination, const DiskFile& disk, size_t size) {
    return "wrote " + output_name_text(destination.name) + ": " + format_title(destination.format.kind) + ", " +
           disk.geometry->name + ", " + std::to_string(disk.geometry->track_count) + " tracks, " +
           std::to_string(size) + " bytes\n";
}

std::vector<JsonField> written_disk_json(const DiskDestination& destination, const DiskFile& disk, size_t size) {
    return {
        {"output", json_string(destination.name)},
        {"output_format", json_string(format_title(destination.format.kind))},
        {"disk", json_string(disk.geometry->name)},
        {"track_count", json_number(static_cast<uint64_t>(disk.geometry->track_count))},
        {"file_size", json_number(size)},
    };
}
