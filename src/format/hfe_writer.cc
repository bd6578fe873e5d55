// Signal to HFE: the header, the track table and each track's cells.
#include "format/hfe_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/units.h"
#include "format/hfe_format.h"
#include "image/geometry.h"

namespace {

// A serial rate counts as whole kbit/s in the header within this much.
constexpr double RATE_ROUNDING = 1e-6;

// A header rate must be whole kbit/s: 125000 bit/s serial -> 250.
bool whole_header_rate(double bit_rate, uint16_t& kbps) {
    // NaN, infinity, zero and negative rates are refused. Otherwise the rate must come within 1e-6
    // of a whole header value from 1 to 65535: 125000 gives 250, while 125300 gives 250.6 and is
    // refused.
    if (!std::isfinite(bit_rate) || bit_rate <= 0) return false;
    const double rate = bit_rate * HFE_RATE_PER_SERIAL_RATE / HFE_BIT_RATE_UNIT;
    const double whole = std::round(rate);
    if (std::fabs(rate - whole) > RATE_ROUNDING || whole < 1 || whole > HFE_U16_MAX) return false;
    kbps = static_cast<uint16_t>(whole);
    return true;
}

void write_header(const HfeLayout& layout, uint8_t* header) {
    // Every byte of the header is $FF first, so any field not set below keeps the unused value.
    std::memset(header, HFE_UNUSED_BYTE, HFE_HEADER_SIZE);
    std::memcpy(header + HFE_SIGNATURE_OFFSET, HFE_SIGNATURE, HFE_SIGNATURE_SIZE);
    header[HFE_REVISION_OFFSET] = HFE_FORMAT_REVISION;
    header[HFE_TRACK_COUNT_OFFSET] = static_cast<uint8_t>(layout.track_count);
    header[HFE_SIDE_COUNT_OFFSET] = HFE_SIDES_WRITTEN;
    header[HFE_TRACK_ENCODING_OFFSET] = HFE_ENCODING_UNKNOWN;
    write_u16_le(header + HFE_BIT_RATE_OFFSET, layout.bit_rate_kbps);
    write_u16_le(header + HFE_RPM_OFFSET, layout.rpm);
    header[HFE_INTERFACE_MODE_OFFSET] = HFE_INTERFACE_GENERIC_SHUGART;
    header[HFE_RESERVED_OFFSET] = HFE_RESERVED_VALUE;
    write_u16_le(header + HFE_TRACK_LIST_OFFSET, HFE_TRACK_LIST_BLOCK);
    // $00 here is exactly what hfe_to_signal reads back as write-protected.
    header[HFE_WRITE_ALLOWED_OFFSET] = layout.write_protected ? HFE_WRITE_PROTECTED : HFE_WRITE_ALLOWED;
    header[HFE_SINGLE_STEP_OFFSET] = HFE_SINGLE_STEP;
    header[HFE_TRACK0_SIDE0_ALT_OFFSET] = HFE_ALT_ENCODING_OFF;
    header[HFE_TRACK0_SIDE0_ENCODING_OFFSET] = HFE_ENCODING_UNKNOWN;
    header[HFE_TRACK0_SIDE1_ALT_OFFSET] = HFE_ALT_ENCODING_OFF;
    header[HFE_TRACK0_SIDE1_ENCODING_OFFSET] = HFE_ENCODING_UNKNOWN;
}

// The tracks follow the header and the one block of track table.
size_t first_track_block() { return HFE_TRACK_LIST_BLOCK + 1; }

// Side 0 gets the signal's cells, idle past its end; side 1 stays blank.
void write_track(const TrackSignal& track, const HfeLayout& layout, uint8_t* data) {
    // Every block is pre-filled: side 0 with idle marks ($22), side 1 with $11. Side-0 bytes past
    // the last bit keep reading as idle line, and an odd bit count leaves one mark nibble.
    for (size_t block = 0; block < layout.track_blocks; block++) {
        uint8_t* chunk = data + block * HFE_BLOCK_SIZE;
        std::memset(chunk, HFE_IDLE_BYTE, HFE_SIDE_CHUNK);
        std::memset(chunk + HFE_SIDE_CHUNK, HFE_BLANK_SIDE_BYTE, HFE_SIDE_CHUNK);
    }
    for (size_t i = 0; i < track.bits.size(); i++) {
        const unsigned shift = (i % HFE_SERIAL_BITS_PER_BYTE) * HFE_NIBBLE_BITS;
        const uint8_t nibble = track.bits[i] ? HFE_NIBBLE_MARK : HFE_NIBBLE_SPACE;
        uint8_t& cell_byte = data[hfe_side0_position(i / HFE_SERIAL_BITS_PER_BYTE)];
        // The target nibble is cleared and the new one ORed in, leaving its neighbour intact. For
        // instance, a space at bit 1 turns the idle $22 into $A2.
        cell_byte = static_cast<uint8_t>((cell_byte & ~(HFE_NIBBLE_MASK << shift)) | nibble << shift);
    }
}

}  // namespace

// Every size is worked out and checked here before anything is allocated. The layout is reset
// first, so a failure leaves it at its defaults. The track count must match the format's geometry
// before track 0's length is used.
bool hfe_layout_for(const DiskSignal& signal, HfeLayout& layout, std::string& error) {
    const DiskGeometry& geometry = geometry_for(signal.format);
    layout = HfeLayout{};
    if (signal.tracks.size() != static_cast<size_t>(geometry.track_count)) {
        error = "the signal has " + std::to_string(signal.tracks.size()) + " tracks; " + geometry.name +
                " disks have " + std::to_string(geometry.track_count);
        return false;
    }
    if (static_cast<size_t>(geometry.track_count) > HFE_MAX_TRACKS) {
        error = "the track table holds " + std::to_string(HFE_MAX_TRACKS) + " tracks at most";
        return false;
    }
    layout.track_count = geometry.track_count;
    layout.write_protected = signal.write_protected;
    layout.bits_per_revolution = signal.tracks[0].bits.size();
    for (size_t t = 0; t < signal.tracks.size(); t++) {
        if (signal.tracks[t].bits.size() != layout.bits_per_revolution) {
            error = "track " + std::to_string(t) + " is not as long as track 0";
            return false;
        }
    }
    // All tracks were just found equal in length, so testing track 0 for emptiness covers every
    // track.
    if (layout.bits_per_revolution == 0) {
        error = "the tracks are empty";
        return false;
    }
    if (!whole_header_rate(signal.bit_rate, layout.bit_rate_kbps)) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.10g", signal.bit_rate);
        error = std::string("a serial rate of ") + rate + " bit/s has no HFE bit rate";
        return false;
    }
    // 125000 bit/s * 60 / 25000 bits -> 300 rpm; 250000 * 60 / 41667 -> 359.997 -> 360.
    const double rpm = std::round(signal.bit_rate * SECONDS_PER_MINUTE /
                                  static_cast<double>(layout.bits_per_revolution));
    if (rpm < 1 || rpm > HFE_U16_MAX) {
        error = "a revolution of " + std::to_string(layout.bits_per_revolution) +
                " bits gives no rotation speed the header can hold";
        return false;
    }
    layout.rpm = static_cast<uint16_t>(rpm);
    // Two serial bits to a byte, rounded up: 41667 bits -> 20834 bytes.
    layout.side_bytes = (layout.bits_per_revolution + HFE_SERIAL_BITS_PER_BYTE - 1) /
                        HFE_SERIAL_BITS_PER_BYTE;
    // For example, 20834 bytes per side take 82 blocks, since 81 blocks hold only 20736 bytes.
    layout.track_blocks = hfe_track_blocks(layout.side_bytes);
    // For example, 77 tracks of 82 blocks put the last track at block 2 + 76 * 82 = 6234.
    const size_t last_track_block =
        first_track_block() + static_cast<size_t>(layout.track_count - 1) * layout.track_blocks;
    // Both values go into u16 fields: the length counts both sides (20834 * 2 = 41668), and the
    // last start block must also fit.
    if (layout.side_bytes * HFE_SIDES_PER_BLOCK > HFE_U16_MAX || last_track_block > HFE_U16_MAX) {
        error = "a revolution of " + std::to_string(layout.bits_per_revolution) +
                " bits is too long for an HFE track";
        return false;
    }
    // For example, 40 tracks of 49 blocks end at block 1962, giving 1962 * 512 = 1004544 bytes.
    layout.file_size = (last_track_block + layout.track_blocks) * HFE_BLOCK_SIZE;
    return true;
}

// The output is emptied first, so a failed layout leaves it empty. The fill with $FF leaves the
// table's unused entries at $FF.
bool signal_to_hfe(const DiskSignal& signal, std::vector<uint8_t>& file, std::string& error) {
    file.clear();
    HfeLayout layout;
    if (!hfe_layout_for(signal, layout, error)) return false;
    file.assign(layout.file_size, HFE_UNUSED_BYTE);
    write_header(layout, file.data());
    uint8_t* table = file.data() + HFE_TRACK_LIST_BLOCK * HFE_BLOCK_SIZE;
    for (int t = 0; t < layout.track_count; t++) {
        // Tracks lie back to back from block 2, the same arithmetic hfe_layout_for used for
        // file_size, so every write_track stays inside the file.
        const size_t block = first_track_block() + static_cast<size_t>(t) * layout.track_blocks;
        uint8_t* entry = table + static_cast<size_t>(t) * HFE_TRACK_ENTRY_SIZE;
        write_u16_le(entry + HFE_TRACK_ENTRY_BLOCK_OFFSET, static_cast<uint16_t>(block));
        write_u16_le(entry + HFE_TRACK_ENTRY_LENGTH_OFFSET,
                     static_cast<uint16_t>(layout.side_bytes * HFE_SIDES_PER_BLOCK));
        write_track(signal.tracks[static_cast<size_t>(t)], layout, file.data() + block * HFE_BLOCK_SIZE);
    }
    return true;
}
