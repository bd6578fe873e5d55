// Reading disk files for the commands, and the messages for files that
// are no disk.
#include "disk/disk_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/text.h"
#include "fileio/paths.h"
#include "format/frame_decoder.h"
#include "format/hfe_format.h"
#include "format/hfe_reader.h"
#include "format/osi_stream_format.h"
#include "format/osi_stream_reader.h"
#include "image/geometry.h"

namespace {

// Builds both sizes from the geometries, so the text follows them. It serves both a wrong-sized
// image and a file refused as too big.
std::string valid_image_sizes() {
    const DiskGeometry& mini = geometry_for(DiskFormat::mini);
    const DiskGeometry& full = geometry_for(DiskFormat::full);
    return "an image is " + std::to_string(mini.image_size) + " bytes (" + mini.name + ") or " +
           std::to_string(full.image_size) + " bytes (" + full.name + ")";
}

// A file shorter than the signature is false rather than compared past its end, so a tiny file
// falls through to being an image.
bool starts_with(const std::vector<uint8_t>& bytes, const char* signature, size_t size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), signature, size) == 0;
}

// Signatures are checked first: HFE (version 1 or 3), then the osiemu stream. Anything else, an
// empty file included, is taken as an image and judged later by its size.
DiskFileKind kind_of(const std::vector<uint8_t>& bytes) {
    if (starts_with(bytes, HFE_SIGNATURE, HFE_SIGNATURE_SIZE) ||
        starts_with(bytes, HFE_V3_SIGNATURE, HFE_SIGNATURE_SIZE)) {
        return DiskFileKind::hfe;
    }
    if (starts_with(bytes, OSI_STREAM_SIGNATURE, OSI_STREAM_SIGNATURE_SIZE)) return DiskFileKind::osi_stream;
    return DiskFileKind::image;
}

// Each track heard from the index into its slot, the way the controller
// would read it.
void decode_signal(DiskFile& disk) {
    const DiskGeometry& g = *disk.geometry;
    // The ratio of the file's bit rate to the format's default bit rate tells the frame decoder
    // how many samples make one bit: a track sampled at twice the default rate gives 2.0.
    const double samples_per_bit = disk.signal.bit_rate / default_signal_timing(g.format).bit_rate;
    // The image is zeroed at its full size first, so any part of a slot that no frame fills stays
    // zero; decoded gets one report per track of the signal.
    disk.image.assign(g.image_size, 0);
    disk.decoded.assign(disk.signal.tracks.size(), TrackDecodeReport{});
    for (size_t t = 0; t < disk.signal.tracks.size(); t++) {
        // The decoder is capped at the slot size, so a track that ran on longer cannot spill into
        // the next track's slot.
        const FrameDecode frames = decode_frames(disk.signal.tracks[t].bits, samples_per_bit, g.track_slot_size);
        std::copy(frames.bytes.begin(), frames.bytes.end(),
                  disk.image.begin() + static_cast<long>(track_offset(g, static_cast<int>(t))));
        // bytes is what was taken into the slot. cut_off is passed through for
        // unfilled_bytes_text, which uses it to tell lost bytes from padding.
        disk.decoded[t] = {frames.bytes.size(), frames.parity_errors, frames.framing_errors, frames.cut_off};
    }
}

bool read_signal_file(const std::string& name, const std::vector<uint8_t>& bytes, DiskFile& disk,
                      std::string& error) {
    // The reader is chosen by kind, which kind_of has already set. Its bare error is then prefixed
    // with the quoted file name.
    const bool read = disk.kind == DiskFileKind::hfe ? hfe_to_signal(bytes, disk.signal, error)
                                                     : osi_stream_to_signal(bytes, disk.signal, error);
    if (!read) {
        error = quoted_name(name) + ": " + error;
        return false;
    }
    // For a signal file the geometry comes from the format the signal declares, not from the
    // file's size. decode_signal needs it set before it runs.
    disk.geometry = &geometry_for(disk.signal.format);
    decode_signal(disk);
    return true;
}

// "1 parity error", but "0 framing errors" and "2 parity errors".
std::string plural(size_t count, const char* thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

const char* format_title(DiskFileKind kind) {
    switch (kind) {
        case DiskFileKind::image: return ".65d image";
        case DiskFileKind::hfe: return "HFE file";
        case DiskFileKind::osi_stream: return "osiemu bit stream";
    }
    // Reached only for a value outside the enum.
    return "";
}

std::string image_size_error(const std::string& name, uint64_t size) {
    return quoted_name(name) + " is " + std::to_string(size) + " bytes; " + valid_image_sizes();
}

bool read_disk_bytes(const std::string& name, const std::vector<uint8_t>& bytes, DiskFile& disk, std::string& error) {
    // The DiskFile is reset first, so a reused one carries no image, signal or reports from an
    // earlier file.
    disk = DiskFile{};
    disk.kind = kind_of(bytes);
    if (disk.kind != DiskFileKind::image) {
        if (!read_signal_file(name, bytes, disk, error)) return false;
    } else {
        // Null means no format has this size; the file is then refused with both valid sizes.
        disk.geometry = geometry_for_image_size(bytes.size());
        if (!disk.geometry) {
            error = image_size_error(name, bytes.size());
            return false;
        }
        disk.image = bytes;
    }
    // For either kind the facts come from the slots. For a signal file, those are the decoded
    // bytes with zeros past them.
    disk.facts = read_image(disk.image.data(), disk.image.size());
    return true;
}

bool load_disk_file(const std::string& name, DiskFile& disk, std::string& error) {
    std::vector<uint8_t> bytes;
    // Reading stops at DISK_FILE_READ_LIMIT. A file refused as too big also gets the valid image
    // sizes, since such a file cannot be an image.
    const WholeFileStatus status = read_whole_file(name, DISK_FILE_READ_LIMIT, bytes);
    if (status != WholeFileStatus::ok) {
        error = file_read_error(status, name, DISK_FILE_READ_LIMIT);
        if (status == WholeFileStatus::too_big) error += "; " + valid_image_sizes();
        return false;
    }
    return read_disk_bytes(name, bytes, disk, error);
}

// This needs a DiskFile already read, because it uses kind, geometry and image. A signal file
// keeps the signal it came with, so this succeeds without change unless a lead-in was asked for.
bool lay_out_disk_signal(DiskFile& disk, const std::string& name, const double* lead_in_us, std::string& error) {
    if (disk.kind != DiskFileKind::image) {
        if (lead_in_us) {
            error = "--lead-in-us applies to .65d images; " + quoted_name(name) + " carries its own timing";
            return false;
        }
        return true;
    }
    SignalTiming timing = default_signal_timing(disk.geometry->format);
    if (lead_in_us) {
        const double revolution_us = revolution_microseconds(timing);
        if (*lead_in_us >= revolution_us) {
            error = "--lead-in-us must be shorter than a revolution (" +
                    std::to_string(static_cast<long long>(revolution_us)) + " us)";
            return false;
        }
        timing.lead_in_us = *lead_in_us;
    }
    disk.signal = image_to_signal(*disk.geometry, disk.image.data(), timing, disk.layout);
    return true;
}

// {2139, 2000, 2139} gives "2000 to 2139"; {2139, 2139} gives "2139".
std::string count_range_text(const std::vector<size_t>& counts) {
    if (counts.empty()) return "0";
    const auto range = std::minmax_element(counts.begin(), counts.end());
    if (*range.first == *range.second) return std::to_string(*range.first);
    return std::to_string(*range.first) + " to " + std::to_string(*range.second);
}

std::string disk_source_text(const DiskFile& disk) {
    if (disk.kind == DiskFileKind::image) return "";
    std::vector<size_t> bytes;
    // One decoded-byte count per track feeds the range text, so it stays empty, and reads "0",
    // when no track was decoded.
    for (const TrackDecodeReport& track : disk.decoded) bytes.push_back(track.bytes);
    return std::string(format_title(disk.kind)) + ", " + std::to_string(disk.decoded.size()) + " tracks, decoded: " +
           count_range_text(bytes) + " bytes of each " + std::to_string(disk.geometry->track_slot_size) +
           "-byte slot";
}

std::vector<std::string> disk_decode_problems(const DiskFile& disk) {
    std::vector<std::string> lines;
    for (size_t t = 0; t < disk.decoded.size(); t++) {
        const TrackDecodeReport& track = disk.decoded[t];
        // Tracks with no errors get no line, so the result is empty for a clean disk or a .65d.
        if (track.parity_errors == 0 && track.framing_errors == 0) continue;
        lines.push_back("track " + std::to_string(t) + ": " + plural(track.parity_errors, "parity error") + ", " +
                        plural(track.framing_errors, "framing error"));
    }
    return lines;
}

std::vector<size_t> unrecovered_bytes(const DiskFile& disk) {
    std::vector<size_t> missing;
    // This relies on bytes never exceeding the slot size, which the cap in decode_signal keeps.
    for (const TrackDecodeReport& track : disk.decoded) missing.push_back(disk.geometry->track_slot_size - track.bytes);
    return missing;
}

bool slots_after_run(const DiskFile& disk, const DiskSignal& signal, const std::vector<int>& written,
                     std::vector<uint8_t>& slots, std::string& error) {
    const DiskGeometry& g = *disk.geometry;
    const double samples_per_bit = signal.bit_rate / default_signal_timing(g.format).bit_rate;
    slots = disk.image;
    slots.resize(g.image_size, 0);
    for (size_t t = 0; t < signal.tracks.size() && t < static_cast<size_t>(g.track_count); t++) {
        const bool was_written = std::find(written.begin(), written.end(), static_cast<int>(t)) != written.end();
        if (disk.kind == DiskFileKind::image && !was_written) continue;
        // One frame past the slot tells a track that holds more than it.
        const FrameDecode frames = decode_frames(signal.tracks[t].bits, samples_per_bit, g.track_slot_size + 1);
        const std::string track = "track " + std::to_string(t) + ": ";
        if (frames.parity_errors > 0 || frames.framing_errors > 0) {
            std::string errors;
            if (frames.framing_errors > 0) errors = plural(frames.framing_errors, "framing error");
            if (frames.framing_errors > 0 && frames.parity_errors > 0) errors += ", ";
            if (frames.parity_errors > 0) errors += plural(frames.parity_errors, "parity error");
            error = track + errors;
            return false;
        }
        // Getting slot size + 1 frames back is the only way a track shows that it held more than
        // its slot.
        if (frames.bytes.size() > g.track_slot_size) {
            error = track + "more bytes than a slot's " + std::to_string(g.track_slot_size);
            return false;
        }
        uint8_t* slot = slots.data() + track_offset(g, static_cast<int>(t));
        // The whole slot is zeroed before the copy, so a track that now decodes shorter leaves
        // none of its old bytes behind.
        std::fill(slot, slot + g.track_slot_size, 0);
        std::copy(frames.bytes.begin(), frames.bytes.end(), slot);
    }
    return true;
}

// Tracks with bytes missing are split in two. If the frame was cut off at the index, the bytes are
// lost; otherwise the gap is padding. Full tracks are in neither list.
std::vector<std::string> unfilled_bytes_text(const DiskFile& disk) {
    std::vector<size_t> padding, lost;
    std::string lost_tracks;
    for (size_t t = 0; t < disk.decoded.size(); t++) {
        const TrackDecodeReport& track = disk.decoded[t];
        const size_t missing = disk.geometry->track_slot_size - track.bytes;
        if (missing == 0) continue;
        if (track.cut_off) {
            lost.push_back(missing);
            // Builds "3, 4" for the message, in track order.
            lost_tracks += (lost_tracks.empty() ? "" : ", ") + std::to_string(t);
        } else {
            padding.push_back(missing);
        }
    }
    std::vector<std::string> lines;
    const std::string slot = std::to_string(disk.geometry->track_slot_size);
    if (!padding.empty()) {
        lines.push_back(count_range_text(padding) + " bytes of " +
                        (padding.size() == disk.decoded.size() ? "each track's " : "each other track's ") + slot +
                        " were never recorded (the slot's empty padding) and are zero");
    }
    if (!lost.empty()) {
        lines.push_back(std::string(lost.size() == 1 ? "track " : "tracks ") + lost_tracks +
                        ": the recording runs on past the index; " + count_range_text(lost) +
                        " bytes could not be recovered and are zero");
    }
    return lines;
}
