// The drive: stepping on the step line's falling edge, the track-0, index
// and write-protect signals, data reaching the ACIA only while the head is
// loaded, and the write head.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/drive.h"

namespace {

Drive drive_at(int track) {
    Drive drive;
    drive.track = track;
    drive.last_track = 39;
    drive.revolution_bits = 25000;
    drive.index_bits = 688;
    return drive;
}

TEST(Drive, StepsOnTheFallingEdgeOfTheStepLine) {
    struct Step {
        uint8_t lines;
        bool pulse;
        int track;
    };
    struct Case {
        const char* name;
        int start;
        std::vector<Step> steps;
    } cases[] = {
        {"out: direction bit set", 5, {{0xF7, true, 4}, {0xFF, false, 4}, {0xF7, true, 3}}},
        {"in: direction bit clear", 5, {{0xFB, false, 5}, {0xF3, true, 6}, {0xFB, false, 6}}},
        {"the direction at the edge counts", 5, {{0xF3, true, 6}, {0xF7, false, 6}, {0xFF, false, 6}, {0xF7, true, 5}}},
        {"other lines do not step", 5, {{0x7F, false, 5}, {0x7B, false, 5}, {0xFD, false, 5}}},
        {"never below track 0", 0, {{0xF7, true, 0}, {0xFF, false, 0}, {0xF7, true, 0}}},
        {"never past the last track", 39, {{0xF3, true, 39}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drive drive = drive_at(c.start);
        for (size_t i = 0; i < c.steps.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(drive_set_control(drive, c.steps[i].lines), c.steps[i].pulse);
            EXPECT_EQ(drive.track, c.steps[i].track);
        }
    }
}

TEST(Drive, StatusLines) {
    struct Case {
        int track;
        uint64_t bit_time;
        uint8_t lines;  // ready (bit 0) always low
    } cases[] = {
        {0, 0, 0x7C},          // index starts, track 0
        {0, 687, 0x7C},        // last bit time of the pulse
        {0, 688, 0xFC},        // pulse over
        {3, 688, 0xFE},
        {3, 24999, 0xFE},
        {3, 25000, 0x7E},      // next revolution
        {3, 250000 + 100, 0x7E},
        {3, 250000 + 700, 0xFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit_time);
        EXPECT_EQ(drive_status_lines(drive_at(c.track), c.bit_time), c.lines);
    }
}

TEST(Drive, DataFlowOnlyWhileTheHeadIsLoaded) {
    DiskSignal disk{DiskFormat::mini, 125000, {}};
    disk.tracks.resize(40);
    for (size_t t = 0; t < disk.tracks.size(); t++) disk.tracks[t].bits.assign(100, static_cast<uint8_t>(t % 2));
    Drive drive = drive_at(3);
    EXPECT_EQ(drive_data_line(drive, disk).bits, nullptr);
    drive_set_control(drive, 0x7F);  // head loaded
    const SerialLine line = drive_data_line(drive, disk);
    EXPECT_EQ(line.bits, disk.tracks[3].bits.data());
    EXPECT_EQ(line.length, 100u);
    drive_set_control(drive, 0xFF);
    EXPECT_EQ(drive_data_line(drive, disk).bits, nullptr);
}

// The write head records the transmit line only with the gate open (port B
// bit 0 low), the head loaded, the drive selected and the disk writable; the
// erase line alone only trims the track's edges.
TEST(Drive, RecordsTheTransmitLineOnlyWhileItWrites) {
    struct Case {
        const char* name;
        uint8_t port_b;
        uint8_t port_a;
        bool protect;
        bool records;
        uint8_t status;  // port A at bit time 5000, track 3
    };
    const Case cases[] = {
        {"gate open, erase on, head loaded", 0x7C, 0xFF, false, true, 0xFE},
        {"gate open, erase off", 0x7E, 0xFF, false, true, 0xFE},
        {"erase alone", 0x7D, 0xFF, false, false, 0xFE},
        {"gate open, head lifted", 0xFC, 0xFF, false, false, 0xFE},
        {"gate open, write-protected", 0x7C, 0xFF, true, false, 0xDE},
        {"gate open, the second drive selected on port A", 0x7C, 0xBF, false, false, 0xFF},
        {"gate open, the second pair selected on port B", 0x5C, 0xFF, false, false, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskSignal disk{DiskFormat::mini, 125000, std::vector<TrackSignal>(40)};
        for (TrackSignal& track : disk.tracks) track.bits.assign(25000, 1);
        Drive drive = drive_at(3);
        drive.write_protected = c.protect;
        drive_set_select(drive, c.port_a);
        drive_set_control(drive, c.port_b);
        Acia6850 acia;
        acia_write_control(acia, 0x03, 0);
        acia_write_control(acia, 0x58, 0);
        acia_send(acia, 0x00, 25000 + 4999);  // the frame from bit time 5000 of the second turn
        drive.recorded_to = 25000 + 4990;
        drive_record(drive, disk, acia, 25000 + 5020);
        const std::vector<uint8_t>& bits = disk.tracks[3].bits;
        const std::vector<uint8_t> frame(bits.begin() + 5000, bits.begin() + 5011);
        const std::vector<uint8_t> frame_of_zero = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};  // start, 8 data, parity, stop
        EXPECT_EQ(frame, c.records ? frame_of_zero : std::vector<uint8_t>(11, 1));
        EXPECT_EQ(std::count(bits.begin(), bits.end(), 0), c.records ? 10 : 0);
        EXPECT_EQ(drive.tracks_written.size() > 3 && drive.tracks_written[3], c.records);
        EXPECT_EQ(drive.recorded_to, 25000u + 5020);
        EXPECT_EQ(drive_status_lines(drive, 5000), c.status);
    }
}

}  // namespace
