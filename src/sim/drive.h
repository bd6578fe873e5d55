// The floppy drive as the controller's PIA sees it: the head's track and
// load, the step line, the track-0, index and write-protect signals, the
// data line it reads, and the write gate through which it records what the
// ACIA transmits onto the track under the head.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/acia6850.h"
#include "signal/disk_signal.h"

// Port A inputs from the drive (a signal is active when low).
constexpr uint8_t DRIVE_NOT_READY = 0x01;
constexpr uint8_t DRIVE_NOT_TRACK_ZERO = 0x02;
constexpr uint8_t DRIVE_WRITE_ENABLED = 0x20;  // 0: the disk is write-protected
constexpr uint8_t DRIVE_NOT_INDEX = 0x80;
// Port A bit 6 is an output when the program drives it: low selects the
// second drive, so the first one (ours) answers only while it reads high.
constexpr uint8_t DRIVE_SELECT_FIRST = 0x40;

// Port B outputs to the drive.
constexpr uint8_t DRIVE_NOT_WRITE = 0x01;      // 0: the write current follows the transmit line
constexpr uint8_t DRIVE_NOT_ERASE = 0x02;      // 0: the erase head trims the track's edges
constexpr uint8_t DRIVE_STEP_OUT = 0x04;       // direction: 0 toward higher tracks, 1 toward track 0
constexpr uint8_t DRIVE_NOT_STEP = 0x08;       // the head steps on this line's falling edge
constexpr uint8_t DRIVE_FIRST_PAIR = 0x20;     // 0 selects the third and fourth drives instead
constexpr uint8_t DRIVE_NOT_HEAD_LOAD = 0x80;  // 0: the head is on the disk and data flow

struct Drive {
    int track = 0;
    int last_track = 0;
    uint8_t control_lines = 0xFF;  // port B as the drive last saw it
    uint8_t select_lines = 0xFF;   // port A's levels as the drive last saw them (bit 6 selects)
    uint64_t revolution_bits = 0;  // bit times per revolution, > 0
    uint64_t index_bits = 0;       // bit times the index pulse lasts
    bool write_protected = false;  // the disk's notch: the drive records nothing

    // The write head: while the drive writes, the bit times before
    // recorded_to are on the track (whoever opens the gate sets it to that
    // moment); tracks_written[t] is set once the head has recorded anything
    // on track t.
    uint64_t recorded_to = 0;
    std::vector<uint8_t> tracks_written;
};

// Drive 1 answers while port A bit 6 and port B bit 5 read high; a drive
// not selected shows nothing on port A, sends no data and takes no step.
bool drive_selected(const Drive& drive);

bool drive_head_loaded(const Drive& drive);

// The write gate is open, the head on the disk and the disk writable: the
// transmit line goes onto the track. The erase line alone changes nothing
// readable: it only trims the track's edges.
bool drive_writing(const Drive& drive);

// Takes port B's new levels; true when they carried a step pulse (the head
// moves one track, but not past track 0 or the last track).
bool drive_set_control(Drive& drive, uint8_t lines);

// Takes port A's levels (bit 6 selects the drive).
void drive_set_select(Drive& drive, uint8_t port_a_lines);

// Port A's input levels at this bit time.
uint8_t drive_status_lines(const Drive& drive, uint64_t bit_time);
// The same, from the bit time's place in the revolution (bit_time %
// revolution_bits), for a caller that keeps it without dividing.
uint8_t drive_status_at(const Drive& drive, uint64_t revolution_position);

// What reaches the ACIA: the track under the head while it is loaded.
SerialLine drive_data_line(const Drive& drive, const DiskSignal& disk);

// Brings the write head to until_bit: while writing, each bit time from
// recorded_to on takes the transmit line's level at that time, on the track
// under the head at that point of its turn.
void drive_record(Drive& drive, DiskSignal& disk, const Acia6850& acia, uint64_t until_bit);
