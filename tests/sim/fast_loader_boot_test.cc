// Whole boots with the fast loader: the boot matrix intact at 983040 Hz and
// 1966080 Hz, one revolution per 8-inch track, the same matrix failing with
// the standard loader at 983040 Hz on 8-inch, and the loader's read errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/text.h"
#include "disk/boot_disk_facts.h"
#include "disk/boot_verdict.h"
#include "disk/loader_speed.h"
#include "format/hfe_format.h"
#include "format/hfe_reader.h"
#include "format/hfe_writer.h"
#include "format/signal_encoder.h"
#include "image/image_fixture.h"
#include "loader/fast_loader.h"
#include "sim/boot_run.h"
#include "support/temp_dir.h"

namespace {

constexpr uint64_t SLOW_CLOCK = 983040;
constexpr uint64_t FAST_CLOCK = 1966080;
constexpr uint32_t IO_AREA = 0xC000;

ImageOptions options_for(DiskFormat format, LoaderKind loader, int32_t load, int32_t exec = -1) {
    ImageOptions options = loader_options(format, load, exec);
    options.loader = loader;
    return options;
}

DiskSignal disk_signal(const ImageOptions& options, const ProgramBytes& program) {
    const DiskGeometry& g = geometry_for(options.format);
    DiskImage image;
    EXPECT_TRUE(allocate_image(g, image));
    build_image(options, g, program, image);
    SignalLayoutReport layout;
    return image_to_signal(g, image.bytes.get(), default_signal_timing(options.format), layout);
}

// What the loader stores for a program of this size: every track's pages
// less the 3-byte load header; the last track's pages reach past its chunk.
size_t stored_bytes(const DiskGeometry& g, size_t size) {
    const size_t full_tracks = (size - 1) / g.track_payload;
    const size_t rest = size - full_tracks * g.track_payload;
    return full_tracks * g.track_payload + (rest + 3 + 255) / 256 * 256 - 3;
}

// The largest program whose stores all stay below the I/O area at $C000.
size_t largest_below_io(const DiskGeometry& g, uint32_t load) {
    size_t size = IO_AREA - load;
    while (load + stored_bytes(g, size) > IO_AREA) size--;
    return size;
}

struct MatrixCase {
    std::string name;
    DiskFormat format;
    size_t size;
    int32_t load;
    int32_t exec;
};

std::vector<MatrixCase> boot_matrix() {
    std::vector<MatrixCase> cases;
    for (const DiskFormat format : {DiskFormat::mini, DiskFormat::full}) {
        const DiskGeometry& g = geometry_for(format);
        const std::string disk = format == DiskFormat::mini ? "5.25-inch" : "8-inch";
        for (const int32_t load : {0x0200, 0x0300, 0x2200}) {
            const std::string at = " at " + format_address(static_cast<uint16_t>(load));
            cases.push_back({disk + ", 1 byte" + at, format, 1, load, -1});
            const size_t largest = largest_below_io(g, static_cast<uint32_t>(load));
            cases.push_back({disk + ", " + std::to_string(largest) + " bytes" + at, format, largest, load, -1});
        }
        cases.push_back({disk + ", two tracks started at $0456", format, 5000, 0x0300, 0x0456});
    }
    return cases;
}

BootReport boot(const MatrixCase& c, LoaderKind loader, uint64_t cpu_hz, const ProgramBytes& program) {
    BootSettings settings = default_boot_settings(c.format);
    settings.cpu_hz = cpu_hz;
    settings.max_seconds = 60;
    return simulate_boot(disk_signal(options_for(c.format, loader, c.load, c.exec), program), settings);
}

void expect_finish(const BootReport& report, uint16_t start) {
    EXPECT_EQ(report.cpu.pc, start);
    EXPECT_EQ(report.cpu.a, 0x4C);
    EXPECT_EQ(report.cpu.x, 0xFF);
    EXPECT_EQ(report.cpu.y, 0x03);
    EXPECT_EQ(report.cpu.s, 0x00);
    const uint8_t low = start & 0xFF;
    const uint8_t high = start >> 8;
    const std::vector<uint8_t> jump = {0x4C, low, high};
    EXPECT_EQ(std::vector<uint8_t>(report.memory.begin(), report.memory.begin() + 3), jump);
    const std::vector<uint8_t> trampoline = {high, 0x04, 0xFD, high, low, 0x4C};
    EXPECT_EQ(std::vector<uint8_t>(report.memory.begin() + 0x012B, report.memory.begin() + 0x0131), trampoline);
}

TEST(FastLoaderBoot, TheMatrixBootsIntactAtBothClocks) {
    for (const MatrixCase& c : boot_matrix()) {
        const DiskGeometry& g = geometry_for(c.format);
        const ProgramBytes program = pattern_bytes(c.size, static_cast<uint32_t>(c.size + c.load));
        const size_t data_tracks = (c.size + g.track_payload - 1) / g.track_payload;
        for (const uint64_t cpu_hz : {SLOW_CLOCK, FAST_CLOCK}) {
            SCOPED_TRACE(c.name + ", " + std::to_string(cpu_hz) + " Hz");
            const BootReport report = boot(c, LoaderKind::fast, cpu_hz, program);
            ASSERT_EQ(report.outcome, BootOutcome::started);
            EXPECT_TRUE(report.facts.fast_loader);
            EXPECT_TRUE(boot_succeeded(report));
            EXPECT_TRUE(check_program(report, program).intact);
            EXPECT_EQ(report.bytes_lost, 0u);
            expect_finish(report, static_cast<uint16_t>(c.exec >= 0 ? c.exec : c.load));

            // Track 0, the data tracks, the terminator. From track 2 on a
            // visit lasts from one step to the next: one index hole passes on
            // an 8-inch track, two on a 5.25-inch one at 983040 Hz.
            ASSERT_EQ(report.visits.size(), data_tracks + 2);
            for (size_t t = 2; t <= data_tracks; t++) {
                SCOPED_TRACE("track " + std::to_string(t));
                EXPECT_EQ(report.visits[t].track, static_cast<int>(t));
                // The step comes at the same point of each full track, so
                // between two of them a visit lasts whole revolutions:
                // 1000 / 6 ms (360 rpm) or 200 ms (300 rpm).
                const TrackVisit& visit = report.visits[t];
                const bool full = t < data_tracks;
                const double ms = full ? report_seconds(report, visit.left_cycle - visit.arrived_cycle) * 1000 : 0;
                if (c.format == DiskFormat::full) {
                    EXPECT_EQ(visit.index_pulses, 1u);
                    if (full) {
                        EXPECT_NEAR(ms, 1000.0 / 6, 0.1);
                    }
                }
                if (c.format == DiskFormat::mini && cpu_hz == SLOW_CLOCK) {
                    EXPECT_EQ(visit.index_pulses, 2u);
                    if (full) {
                        EXPECT_NEAR(ms, 400, 0.1);
                    }
                }
            }
        }
    }
}

TEST(FastLoaderBoot, TheStandardLoaderStillFailsEightInchAtOneMegahertz) {
    for (const MatrixCase& c : boot_matrix()) {
        if (c.format != DiskFormat::full) continue;
        SCOPED_TRACE(c.name);
        const ProgramBytes program = pattern_bytes(c.size, static_cast<uint32_t>(c.size + c.load));
        const BootReport report = boot(c, LoaderKind::standard, SLOW_CLOCK, program);
        EXPECT_FALSE(report.facts.fast_loader);
        EXPECT_GT(report.bytes_lost, 0u);
        EXPECT_FALSE(boot_succeeded(report) && check_program(report, program).intact);
    }
}


// What the loader left on the screen where its message goes.
std::string screen_message(const BootReport& report) {
    const size_t at = FAST_LOADER_MESSAGE_ADDRESS - 0xD000;
    if (report.video.size() < at + FAST_LOADER_MESSAGE_SIZE) return "";
    return std::string(report.video.begin() + at, report.video.begin() + at + FAST_LOADER_MESSAGE_SIZE);
}

TEST(FastLoaderBoot, AClockTooSlowEndsWithTheMessage) {
    // No path from one byte to the next takes more than 38 cycles: 44 us
    // hold that many from 863637 Hz on (8-inch), 88 us from 431819 Hz, the
    // figures list gives. Below,
    // the one-byte buffer of the ACIA still saves most boots down to about
    // 743 kHz (and 376 kHz), depending on where the bytes fall; further
    // down bytes are lost. Whichever way, the loader never starts a
    // damaged program: the boot is intact or ends with the message.
    struct Case {
        DiskFormat format;
        uint64_t first_hz, last_hz, step_hz;
        bool all_boot;
    } cases[] = {
        {DiskFormat::full, 700000, 745000, 1000, false},
        {DiskFormat::full, 863637, 863637, 1, true},
        {DiskFormat::mini, 350000, 380000, 1000, false},
        {DiskFormat::mini, 431819, 431819, 1, true},
    };
    const ProgramBytes program = pattern_bytes(20000, 5);
    BootFacts fast;
    fast.mode = BootMode::loader;
    fast.loader = LoaderKind::fast;
    for (const Case& c : cases) {
        if (c.all_boot) {
            EXPECT_EQ(min_cpu_hz(fast, c.format), c.first_hz);
        }
        const MatrixCase disk = {"", c.format, program.size(), 0x0300, -1};
        size_t errors = 0;
        for (uint64_t hz = c.first_hz; hz <= c.last_hz; hz += c.step_hz) {
            SCOPED_TRACE(std::string(geometry_for(c.format).name) + ", " + std::to_string(hz) + " Hz");
            const BootReport report = boot(disk, LoaderKind::fast, hz, program);
            if (report.outcome == BootOutcome::started) {
                EXPECT_TRUE(boot_succeeded(report) && check_program(report, program).intact);
                continue;
            }
            errors++;
            EXPECT_FALSE(c.all_boot);
            EXPECT_EQ(report.outcome, BootOutcome::read_error);
            EXPECT_GT(report.bytes_lost, 0u);
            EXPECT_EQ(report.cpu.pc, FAST_LOADER_ERROR_STOP_ADDRESS);
            const std::string track = std::to_string(report.head_track);
            EXPECT_EQ(screen_message(report), "track " + std::string(2 - track.size(), '0') + track + " read error");
        }
        if (!c.all_boot) {
            EXPECT_GT(errors, 10u);
        }
    }
}

// The bit time of a frame's parity bit on a track: frames follow one another
// from the first start bit (0) after the index, 11 bits each, the parity bit
// after the start bit and the 8 data bits.
size_t parity_bit_time(const TrackSignal& track, size_t byte) {
    size_t first = 0;
    while (track.bits[first] != 0) first++;
    return first + byte * 11 + 9;
}

// Flips one serial bit of a track in an HFE file: two serial bits to a file
// byte (the earlier in the low nibble), 256 bytes of side 0 to each block.
void flip_hfe_bit(Bytes& file, int track, size_t bit_time) {
    const size_t entry = HFE_BLOCK_SIZE + static_cast<size_t>(track) * HFE_TRACK_ENTRY_SIZE;
    const size_t first_block = file[entry] | file[entry + 1] << 8;
    const size_t byte = bit_time / HFE_SERIAL_BITS_PER_BYTE;
    const size_t at = (first_block + byte / HFE_SIDE_CHUNK) * HFE_BLOCK_SIZE + byte % HFE_SIDE_CHUNK;
    file[at] ^= static_cast<uint8_t>(HFE_DATA_CELL << (bit_time % HFE_SERIAL_BITS_PER_BYTE * HFE_NIBBLE_BITS));
}

TEST(FastLoaderBoot, AParityErrorInAnHfeTrackEndsWithTheMessage) {
    constexpr int DAMAGED_TRACK = 2;
    constexpr size_t DAMAGED_BYTE = 500;  // in the chunk: the slot's byte 500
    const ProgramBytes program = pattern_bytes(9000, 9);
    for (const DiskFormat format : {DiskFormat::mini, DiskFormat::full}) {
        for (const LoaderKind loader : {LoaderKind::fast, LoaderKind::standard}) {
            const bool fast = loader == LoaderKind::fast;
            SCOPED_TRACE(std::string(geometry_for(format).name) + (fast ? ", fast loader" : ", standard loader"));
            const DiskSignal direct = disk_signal(options_for(format, loader, 0x0300), program);
            Bytes file;
            std::string error;
            ASSERT_TRUE(signal_to_hfe(direct, file, error)) << error;
            const size_t bit = parity_bit_time(direct.tracks[DAMAGED_TRACK], DAMAGED_BYTE);
            flip_hfe_bit(file, DAMAGED_TRACK, bit);
            DiskSignal damaged;
            ASSERT_TRUE(hfe_to_signal(file, damaged, error)) << error;
            ASSERT_NE(damaged.tracks[DAMAGED_TRACK].bits[bit], direct.tracks[DAMAGED_TRACK].bits[bit]);

            const BootReport report = simulate_boot(damaged, default_boot_settings(format));
            if (!fast) {
                // The standard loader never looks at the parity: the byte
                // itself is whole, and the program starts.
                EXPECT_EQ(report.outcome, BootOutcome::started);
                continue;
            }
            EXPECT_EQ(report.outcome, BootOutcome::read_error);
            EXPECT_EQ(report.head_track, DAMAGED_TRACK);
            EXPECT_EQ(report.bytes_lost, 0u);
            EXPECT_EQ(screen_message(report), "track 02 read error");
            // It stopped at the damaged byte: the chunk's bytes before it are in.
            const size_t stored = (DAMAGED_TRACK - 1) * geometry_for(format).track_payload + DAMAGED_BYTE - 10;
            EXPECT_TRUE(std::equal(program.begin(), program.begin() + stored, report.memory.begin() + 0x0300));
            EXPECT_NE(report.memory[0x0300 + stored], program[stored]);
        }
    }
}

// The README's table of boot times: each row's figures are what the
// simulated machine measures now, to the hundredth of a second.
TEST(FastLoaderBoot, TheReadmeBootTimesHold) {
    struct Row {
        const char* disk;
        DiskFormat format;
        uint64_t cpu_hz;
    } rows[] = {
        {"8-inch at 1966080 Hz", DiskFormat::full, FAST_CLOCK},
        {"8-inch at 983040 Hz", DiskFormat::full, SLOW_CLOCK},
        {"5.25-inch at 983040 Hz", DiskFormat::mini, SLOW_CLOCK},
    };
    const ProgramBytes program = pattern_bytes(30720, 5);  // 30 KB
    const Bytes readme = read_file(std::string(SPIN_SOURCE_DIR) + "/docs/image-and-loaders.md");
    const std::string text(readme.begin(), readme.end());
    for (const Row& row : rows) {
        std::string line = std::string("| ") + row.disk + " |";
        for (const LoaderKind loader : {LoaderKind::standard, LoaderKind::fast}) {
            const MatrixCase disk = {"", row.format, program.size(), 0x0300, -1};
            const BootReport report = boot(disk, loader, row.cpu_hz, program);
            ASSERT_EQ(report.outcome, BootOutcome::started);
            char seconds[16];
            std::snprintf(seconds, sizeof seconds, "%.2f s", report_seconds(report, report.end_cycle));
            const bool intact = boot_succeeded(report) && check_program(report, program).intact;
            line += std::string(" ") + seconds + (intact ? "" : ", bytes lost") + " |";
        }
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << "docs/image-and-loaders.md has no row\n" << line;
    }
}

}  // namespace
