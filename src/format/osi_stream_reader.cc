// osiemu bit stream to signal: the header decides the layout, the file's
// size must agree with it before any track is read.
#include "format/osi_stream_reader.h"

#include <cstring>
#include <utility>

#include "base/text.h"
#include "format/osi_stream_format.h"

namespace {

std::string str(size_t n) { return std::to_string(n); }

// Checks the signature on its 16 bytes before requiring the whole header block, so a file that is
// not a stream gets that reason rather than a size complaint; type is set only once the type byte
// is known.
bool check_header(const std::vector<uint8_t>& file, const OsiStreamType*& type, std::string& error) {
    if (file.size() < OSI_STREAM_SIGNATURE_SIZE ||
        std::memcmp(file.data(), OSI_STREAM_SIGNATURE, OSI_STREAM_SIGNATURE_SIZE) != 0) {
        error = "not an osiemu bit stream (it does not start with OSIDISKBITSTREAM)";
        return false;
    }
    // The fields read below end at offset 18, but the header is a whole 256-byte block, so
    // anything shorter is refused.
    if (file.size() < OSI_STREAM_BLOCK_SIZE) {
        error = "the bit stream's header is cut short: " + str(file.size()) + " of " + str(OSI_STREAM_BLOCK_SIZE) +
                " bytes";
        return false;
    }
    if (file[OSI_STREAM_VERSION_OFFSET] != OSI_STREAM_VERSION) {
        error = "bit stream version " + str(file[OSI_STREAM_VERSION_OFFSET]) + " is not supported (only 1)";
        return false;
    }
    type = osi_stream_type_for_byte(file[OSI_STREAM_TYPE_OFFSET]);
    if (!type) {
        error = "bit stream type " + format_byte(file[OSI_STREAM_TYPE_OFFSET]) +
                " is no disk we know: $00 (5.25-inch) or $01 (8-inch)";
        return false;
    }
    // Any block from 1 to 255 passes here; the exact size check in osi_stream_to_signal then
    // accounts for the gap.
    if (file[OSI_STREAM_FIRST_BLOCK_OFFSET] == 0) {
        error = "the bit stream's track 0 would start in its header (block 0)";
        return false;
    }
    return true;
}

// 256 + 40 * 3328 = 133376 with track 0 in block 1.
size_t stream_size(const OsiStreamType& type, size_t first_block) {
    return first_block * OSI_STREAM_BLOCK_SIZE + static_cast<size_t>(type.track_count) * type.track_bytes;
}

// One revolution from the block's start; the block's tail never passes the head.
void read_track(const uint8_t* block, size_t revolution_bits, TrackSignal& track) {
    constexpr unsigned BITS_PER_BYTE = 8;
    constexpr unsigned TOP_BIT = 7;  // the first bit time is a byte's top bit
    track.bits.resize(revolution_bits);
    for (size_t bit = 0; bit < track.bits.size(); bit++) {
        // Shift binds tighter than &, so this is (byte >> shift) & 1: bit 10 is byte 1, shifted 7
        // - 2 = 5, its third-highest bit.
        track.bits[bit] = static_cast<uint8_t>(block[bit / BITS_PER_BYTE] >> (TOP_BIT - bit % BITS_PER_BYTE) & 1);
    }
}

}  // namespace

bool osi_stream_to_signal(const std::vector<uint8_t>& file, DiskSignal& signal, std::string& error) {
    const OsiStreamType* type = nullptr;
    if (!check_header(file, type, error)) return false;
    const size_t first_block = file[OSI_STREAM_FIRST_BLOCK_OFFSET];
    const size_t expected = stream_size(*type, first_block);
    // Longer and shorter files are both refused, so every block the loop reads lies inside the
    // file.
    if (file.size() != expected) {
        error = "a type " + str(type->type) + " bit stream (" + geometry_for(type->format).name + ", " +
                str(static_cast<size_t>(type->track_count)) + " tracks of " + str(type->track_bytes) + " bytes) is " +
                str(expected) + " bytes, but this one is " + str(file.size());
        return false;
    }
    // Built apart and moved in only at the end, so every failing return leaves the caller's signal
    // as it was.
    DiskSignal read;
    read.format = type->format;
    read.bit_rate = type->bit_rate;
    read.tracks.resize(static_cast<size_t>(type->track_count));
    for (size_t t = 0; t < read.tracks.size(); t++) {
        // Track t's block starts at first_block * 256 + t * track_bytes: type $00, block 1, track
        // 2 is 256 + 6656 = 6912. A revolution uses the first 3125 of 3328 bytes (5.25-inch) or
        // 5209 of 5376 (8-inch).
        read_track(file.data() + first_block * OSI_STREAM_BLOCK_SIZE + t * type->track_bytes, type->revolution_bits,
                   read.tracks[t]);
    }
    signal = std::move(read);
    return true;
}
