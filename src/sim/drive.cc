// The drive's head, step, index and write logic.
#include "sim/drive.h"

namespace {

// Lines the drive does not drive read high.
constexpr uint8_t IDLE_STATUS = 0xFF;

}  // namespace

// Drive 1 answers only while both port A bit 6 and port B bit 5 read high. If either is low,
// another drive is addressed and this one takes no part.
bool drive_selected(const Drive& drive) {
    return (drive.select_lines & DRIVE_SELECT_FIRST) && (drive.control_lines & DRIVE_FIRST_PAIR);
}

bool drive_head_loaded(const Drive& drive) {
    return drive_selected(drive) && (drive.control_lines & DRIVE_NOT_HEAD_LOAD) == 0;
}

bool drive_writing(const Drive& drive) {
    return drive_head_loaded(drive) && (drive.control_lines & DRIVE_NOT_WRITE) == 0 && !drive.write_protected;
}

// A step is the falling edge, judged against the levels last stored. The new levels are stored
// even when the drive is not selected, so a later edge is measured from what port B really held. A
// step at either end still returns true without moving: stepping out from track 0 leaves it at 0.
bool drive_set_control(Drive& drive, uint8_t lines) {
    const bool falling_step = (drive.control_lines & DRIVE_NOT_STEP) && !(lines & DRIVE_NOT_STEP);
    drive.control_lines = lines;
    if (!falling_step || !drive_selected(drive)) return false;
    if (lines & DRIVE_STEP_OUT) {
        if (drive.track > 0) drive.track--;
    } else if (drive.track < drive.last_track) {
        drive.track++;
    }
    return true;
}

void drive_set_select(Drive& drive, uint8_t port_a_lines) { drive.select_lines = port_a_lines; }

uint8_t drive_status_lines(const Drive& drive, uint64_t bit_time) {
    // revolution_bits must be above zero. For example, with 100000 bits per revolution, bit time
    // 250000 falls at position 50000.
    return drive_status_at(drive, bit_time % drive.revolution_bits);
}

uint8_t drive_status_at(const Drive& drive, uint64_t revolution_position) {
    if (!drive_selected(drive)) return IDLE_STATUS;
    // Every line starts high (inactive), with not-ready pulled low at once. Each asserted signal
    // then clears its own bit.
    uint8_t lines = static_cast<uint8_t>(IDLE_STATUS & ~DRIVE_NOT_READY);
    if (drive.track == 0) lines = static_cast<uint8_t>(lines & ~DRIVE_NOT_TRACK_ZERO);
    if (revolution_position < drive.index_bits) lines = static_cast<uint8_t>(lines & ~DRIVE_NOT_INDEX);
    if (drive.write_protected) lines = static_cast<uint8_t>(lines & ~DRIVE_WRITE_ENABLED);
    return lines;
}

SerialLine drive_data_line(const Drive& drive, const DiskSignal& disk) {
    SerialLine line;
    // An unloaded head, a track past the disk's end or an empty track all give a default
    // SerialLine. The pointer refers into the disk's track vector.
    if (!drive_head_loaded(drive)) return line;
    const auto track = static_cast<size_t>(drive.track);
    if (track >= disk.tracks.size() || disk.tracks[track].bits.empty()) return line;
    line.bits = disk.tracks[track].bits.data();
    line.length = disk.tracks[track].bits.size();
    return line;
}

void drive_record(Drive& drive, DiskSignal& disk, const Acia6850& acia, uint64_t until_bit) {
    if (until_bit <= drive.recorded_to) return;
    const auto track = static_cast<size_t>(drive.track);
    if (drive_writing(drive) && track < disk.tracks.size() && !disk.tracks[track].bits.empty()) {
        std::vector<uint8_t>& bits = disk.tracks[track].bits;
        // The track wraps, so the start is the bit time's place in the turn: with 1000 bits,
        // recorded_to 2500 starts at bit 500.
        uint64_t position = drive.recorded_to % bits.size();
        for (uint64_t t = drive.recorded_to; t < until_bit; t++) {
            bits[position] = acia_transmit_level(acia, t);
            if (++position == bits.size()) position = 0;
        }
        if (drive.tracks_written.size() < disk.tracks.size()) drive.tracks_written.resize(disk.tracks.size(), 0);
        drive.tracks_written[track] = 1;
    }
    // This advances even when nothing is written, so recording that starts later begins at that
    // moment, not at an old one.
    drive.recorded_to = until_bit;
}
