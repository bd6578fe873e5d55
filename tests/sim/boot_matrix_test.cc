// Whole boots of images from the real image builder: every kind starts its
// program intact, and the faults that stop a real machine stop this one.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "image/image_options.h"
#include "image/geometry.h"
#include "image/image_builder.h"
#include "disk/boot_verdict.h"
#include "disk/boot_disk_facts.h"
#include "sim/boot_run.h"
#include "format/signal_encoder.h"
#include "support/temp_dir.h"

namespace {

struct BuiltDisk {
    DiskImage image;
    DiskSignal signal;
};

ImageOptions options_for(DiskFormat format, uint16_t load, int32_t exec = -1, bool raw = false) {
    ImageOptions options;
    options.format = format;
    options.load_address = load;
    options.has_exec = exec >= 0;
    options.exec_address = static_cast<uint16_t>(exec);
    options.raw_boot_track = raw;
    return options;
}

void build_disk(const ImageOptions& options, const ProgramBytes& program, BuiltDisk& disk) {
    const DiskGeometry& g = geometry_for(options.format);
    ASSERT_TRUE(allocate_image(g, disk.image));
    build_image(options, g, program, disk.image);
}

DiskSignal signal_of(const ImageOptions& options, const BuiltDisk& disk, double lead_in_us = -1) {
    const DiskGeometry& g = geometry_for(options.format);
    SignalTiming timing = default_signal_timing(options.format);
    if (lead_in_us >= 0) timing.lead_in_us = lead_in_us;
    SignalLayoutReport layout;
    return image_to_signal(g, disk.image.bytes.get(), timing, layout);
}

// Memory against the program, but for the loader's finish patch.
size_t differences(const BootReport& report, uint16_t load, const ProgramBytes& program, bool loader) {
    size_t count = 0;
    for (size_t i = 0; i < program.size(); i++) {
        const auto address = static_cast<uint16_t>(load + i);
        if (loader && address >= 0x012B && address <= 0x0130) continue;
        if (report.memory[address] != program[i] && count++ == 0) {
            ADD_FAILURE() << "first difference at " << address;
        }
    }
    return count;
}

struct GoodCase {
    const char* name;
    DiskFormat format;
    size_t size;
    int32_t load;
    int32_t exec;  // -1: the load address
    bool raw;
};

const GoodCase GOOD_CASES[] = {
    {"5.25 one byte", DiskFormat::mini, 1, 0x0300, -1, false},
    {"5.25 one full track", DiskFormat::mini, 2045, 0x0300, -1, false},
    {"5.25 one byte onto a second track", DiskFormat::mini, 2046, 0x0300, -1, false},
    {"5.25 three tracks", DiskFormat::mini, 5000, 0x0300, -1, false},
    {"5.25 data on the directory track", DiskFormat::mini, 20451, 0x0300, -1, false},
    {"5.25 twelve tracks", DiskFormat::mini, 23011, 0x0300, -1, false},
    {"5.25 36 KB", DiskFormat::mini, 36000, 0x0300, -1, false},
    {"5.25 loaded over the loader at $2200", DiskFormat::mini, 3000, 0x2200, -1, false},
    {"5.25 separate start address", DiskFormat::mini, 3000, 0x0300, 0x0456, false},
    {"5.25 raw boot", DiskFormat::mini, 600, 0x2200, -1, true},
    {"8 one byte", DiskFormat::full, 1, 0x0300, -1, false},
    {"8 one full track", DiskFormat::full, 3069, 0x0300, -1, false},
    {"8 one byte onto a second track", DiskFormat::full, 3070, 0x0300, -1, false},
    {"8 data on the directory track", DiskFormat::full, 18415, 0x0300, -1, false},
    {"8 30000 bytes", DiskFormat::full, 30000, 0x0300, -1, false},
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class GoodBoot : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodBoot, StartsTheProgramIntact) {
    const GoodCase& c = GetParam();
    const DiskGeometry& g = geometry_for(c.format);
    const ImageOptions options = options_for(c.format, c.load, c.exec, c.raw);
    const ProgramBytes program = pattern_bytes(c.size, static_cast<uint32_t>(c.size));
    BuiltDisk disk;
    build_disk(options, program, disk);
    const BootReport report = simulate_boot(signal_of(options, disk), default_boot_settings(c.format));

    ASSERT_EQ(report.outcome, BootOutcome::started);
    EXPECT_TRUE(boot_succeeded(report));
    const uint16_t start = c.raw ? 0x2200 : static_cast<uint16_t>(c.exec >= 0 ? c.exec : c.load);
    EXPECT_EQ(report.cpu.pc, start);
    EXPECT_EQ(report.facts.loader, !c.raw);
    EXPECT_EQ(differences(report, static_cast<uint16_t>(c.load), program, !c.raw), 0u);
    EXPECT_EQ(report.bytes_lost, 0u);
    EXPECT_EQ(report.readback_errors, 0u);
    if (c.raw) return;

    EXPECT_EQ(report.cpu.a, 0x4C);
    EXPECT_EQ(report.cpu.x, 0xFF);
    EXPECT_EQ(report.cpu.y, 0x03);
    EXPECT_EQ(report.cpu.s, 0x00);

    // Track 0, each data track with its chunk, then the terminator.
    const size_t tracks = (c.size + g.track_payload - 1) / g.track_payload;
    ASSERT_EQ(report.visits.size(), tracks + 2);
    EXPECT_EQ(report.visits[0].track, 0);
    for (size_t t = 1; t <= tracks; t++) {
        SCOPED_TRACE("track " + std::to_string(t));
        const TrackVisit& visit = report.visits[t];
        const size_t chunk = std::min(g.track_payload, c.size - (t - 1) * g.track_payload);
        const size_t pages = (chunk + 3 + 255) / 256;
        EXPECT_EQ(visit.track, static_cast<int>(t));
        EXPECT_EQ(visit.run_start, static_cast<uint16_t>(c.load + (t - 1) * g.track_payload));
        EXPECT_EQ(visit.run_length, pages * 256 - 3);  // the loader stores whole pages
        EXPECT_EQ(visit_pages(visit), pages);
        if (c.format == DiskFormat::mini) {
            EXPECT_EQ(visit.index_pulses, 2u);  // the settle misses an index
        }
    }
    EXPECT_EQ(report.visits.back().track, static_cast<int>(tracks + 1));
    EXPECT_EQ(visit_chunk_length(report.visits.back()), 0u);

    if (c.format == DiskFormat::mini) {
        // Track k is read at the index 0.6 s + 0.4 s * k; the start comes on
        // the terminator track once its 8 header bytes are in.
        const double terminator = 0.6 + 0.4 * static_cast<double>(tracks + 1);
        EXPECT_NEAR(report_seconds(report, report.end_cycle), terminator + 0.0117 + 8 * 11 / 125000.0, 0.002);
    }
}

INSTANTIATE_TEST_SUITE_P(Images, GoodBoot, testing::ValuesIn(GOOD_CASES),
                         [](const testing::TestParamInfo<GoodCase>& param) { return std::to_string(param.index); });

// Start times measured on an independent bit-level emulator of the machine
// running the machines' own ROMs, whose delays are fixed cycle loops: at
// 1966080 Hz they wait half as long, and the 8-inch disks start one
// revolution earlier than with delays that follow the clock.
TEST(BootTiming, StartTimesMatchTheMachine) {
    struct Case {
        const char* name;
        DiskFormat format;
        size_t size;
        bool raw;
        uint64_t cpu_hz;
        double seconds;
    } cases[] = {
        {"5.25-inch, 10240 bytes", DiskFormat::mini, 10240, false, 983040, 3.414},
        {"5.25-inch, 10240 bytes", DiskFormat::mini, 10240, false, 1966080, 2.813},
        {"8-inch, 222 bytes", DiskFormat::full, 222, false, 1966080, 0.670},
        {"8-inch, 3070 bytes", DiskFormat::full, 3070, false, 1966080, 1.004},
        {"8-inch, 30720 bytes", DiskFormat::full, 30720, false, 1966080, 4.004},
        {"8-inch, raw boot track of 3069 bytes", DiskFormat::full, 3069, true, 1966080, 0.472},
        {"8-inch, 3069 bytes", DiskFormat::full, 3069, false, 1180000, 1.170},
        {"8-inch, 3069 bytes", DiskFormat::full, 3069, false, 1250000, 1.170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.cpu_hz) + " Hz");
        const ImageOptions options = options_for(c.format, c.raw ? 0x2200 : 0x0300, -1, c.raw);
        BuiltDisk disk;
        build_disk(options, pattern_bytes(c.size, 19), disk);
        BootSettings settings = default_boot_settings(c.format);
        settings.cpu_hz = c.cpu_hz;
        const BootReport report = simulate_boot(signal_of(options, disk), settings);
        ASSERT_EQ(report.outcome, BootOutcome::started);
        EXPECT_NEAR(report_seconds(report, report.end_cycle), c.seconds, 0.005);
    }
}

TEST(BootFaults, ASectorMarkThatIsNotThereIsNeverFound) {
    const ImageOptions options = options_for(DiskFormat::mini, 0x0300);
    const ProgramBytes program(5000, 0xEA);
    BuiltDisk disk;
    build_disk(options, program, disk);
    const DiskGeometry& g = geometry_for(DiskFormat::mini);
    disk.image.slot(g, 2)[4] = 0x75;  // track 2's $76 $01
    BootSettings settings = default_boot_settings(DiskFormat::mini);
    settings.max_seconds = 4;
    const BootReport report = simulate_boot(signal_of(options, disk), settings);
    EXPECT_EQ(report.outcome, BootOutcome::no_sector);
    EXPECT_EQ(report.head_track, 2);
    ASSERT_FALSE(report.visits.empty());
    EXPECT_EQ(report.visits.back().track, 2);
    EXPECT_GT(report.visits.back().index_pulses, 10u);
    EXPECT_FALSE(boot_succeeded(report));
}

TEST(BootFaults, DataBeforeTheEndOfTheIndexPulseNeverBootsWell) {
    // The index pulse lasts 5.5 ms; the ROM and the loader listen only after it.
    struct Case {
        double lead_in_us;
        bool boots;
    } cases[] = {{0, false}, {3000, false}, {5000, false}, {6000, true}};
    const ImageOptions options = options_for(DiskFormat::mini, 0x0300);
    const ProgramBytes program = pattern_bytes(3000, 7);
    BuiltDisk disk;
    build_disk(options, program, disk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lead_in_us);
        BootSettings settings = default_boot_settings(DiskFormat::mini);
        settings.max_seconds = 10;
        const BootReport report = simulate_boot(signal_of(options, disk, c.lead_in_us), settings);
        const bool good = boot_succeeded(report) && check_program(report, program).intact;
        EXPECT_EQ(good, c.boots);
    }
}

TEST(BootFaults, EightInchAtOneMegahertzLosesBytes) {
    const ImageOptions options = options_for(DiskFormat::full, 0x0300);
    const ProgramBytes program = pattern_bytes(9000, 3);  // three tracks
    BuiltDisk disk;
    build_disk(options, program, disk);
    BootSettings settings = default_boot_settings(DiskFormat::full);
    settings.cpu_hz = 983040;
    const BootReport report = simulate_boot(signal_of(options, disk), settings);
    EXPECT_EQ(report.outcome, BootOutcome::started);  // silently, the loader never looks
    EXPECT_FALSE(boot_succeeded(report));
    EXPECT_FALSE(check_program(report, program).intact);
    ASSERT_EQ(report.visits.size(), 5u);
    EXPECT_EQ(report.visits[0].bytes_lost, 0u);  // the ROM's own loop keeps up
    for (size_t t = 1; t <= 3; t++) {
        SCOPED_TRACE(t);
        // 51-52 cycles a byte against 44 us * 0.98304 MHz = 43.3 cycles: at
        // least one byte in seven of the 3079 the loader takes goes missing
        // (465), and more, because after each overrun the ACIA hands the
        // loader the byte before it a second time, which costs another 51.
        EXPECT_GT(report.visits[t].bytes_lost, 465u);
        EXPECT_LT(report.visits[t].bytes_lost, 1600u);
    }
}

TEST(BootFaults, AFasterClockBootsEightInch) {
    // The loader's loop of up to 52 cycles needs about 1.18 MHz for 44 us bytes.
    struct Case {
        uint64_t cpu_hz;
        bool boots;
    } cases[] = {{1100000, false}, {1250000, true}, {1966080, true}};
    const ImageOptions options = options_for(DiskFormat::full, 0x0300);
    const ProgramBytes program = pattern_bytes(6000, 5);
    BuiltDisk disk;
    build_disk(options, program, disk);
    const DiskSignal signal = signal_of(options, disk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpu_hz);
        BootSettings settings = default_boot_settings(DiskFormat::full);
        settings.cpu_hz = c.cpu_hz;
        const BootReport report = simulate_boot(signal, settings);
        EXPECT_EQ(boot_succeeded(report) && check_program(report, program).intact, c.boots);
    }
}

TEST(BootFaults, AProgramOverTheLoadersPageZeroDoesNotStart) {
    const ImageOptions options = options_for(DiskFormat::mini, 0x0080);
    const ProgramBytes program = pattern_bytes(600, 11);
    BuiltDisk disk;
    build_disk(options, program, disk);
    BootSettings settings = default_boot_settings(DiskFormat::mini);
    settings.max_seconds = 5;
    const BootReport report = simulate_boot(signal_of(options, disk), settings);
    EXPECT_FALSE(boot_succeeded(report) && check_program(report, program).intact);
}

TEST(BootFaults, BytesWhereThereIsNoMemoryAreReadBackErrors) {
    // $D000 + 2045 bytes fill track 1 into video memory; track 2's chunk
    // starts at $D7FD and leaves video memory at $D800, its fourth byte.
    const ImageOptions options = options_for(DiskFormat::mini, 0xD000);
    ProgramBytes program = pattern_bytes(2600, 13);
    for (uint8_t& byte : program) byte &= 0x7F;  // never the empty bus's $FF, so every store shows
    BuiltDisk disk;
    build_disk(options, program, disk);
    // A machine with the 540 board's 2 KB of video ($D000-$D7FF) at the C1P's clock.
    BootSettings settings = default_boot_settings(DiskFormat::mini);
    settings.bench.machine = *find_machine_profile("c4p");
    const BootReport report = simulate_boot(signal_of(options, disk), settings);
    EXPECT_FALSE(boot_succeeded(report));
    ASSERT_GE(report.visits.size(), 3u);
    EXPECT_EQ(report.visits[1].readback_errors, 0u);
    const TrackVisit& track2 = report.visits[2];
    EXPECT_EQ(track2.track, 2);
    EXPECT_GT(track2.readback_errors, 0u);
    ASSERT_FALSE(track2.readback_addresses.empty());
    EXPECT_EQ(track2.readback_addresses[0], 0xD800);
    // The loader's own display: "X" and the address, from $D0D0 on and
    // round within page $D0 as the errors go on, so what is left shows some
    // of track 2's addresses past the video memory ($D800-$DAF9, 765 bytes
    // stored from $D7FD).
    const std::string page(report.video.begin(), report.video.begin() + 0x100);
    const size_t x = page.find("XD");
    ASSERT_NE(x, std::string::npos) << page;
    const unsigned shown = static_cast<unsigned>(std::stoul(page.substr(x + 1, 4), nullptr, 16));
    EXPECT_GE(shown, 0xD800u) << page;
    EXPECT_LE(shown, 0xDAF9u) << page;
}

TEST(BootFaults, APageCountPastTheIndexIsAReadFailure) {
    // Nine pages (2301 bytes) cannot come between the sector and the next
    // index: 2139 bytes of a 5.25-inch track fit in a revolution.
    const ImageOptions options = options_for(DiskFormat::mini, 0x0300);
    const ProgramBytes program = pattern_bytes(4000, 17);
    BuiltDisk disk;
    build_disk(options, program, disk);
    disk.image.slot(geometry_for(DiskFormat::mini), 1)[7] = 9;
    const BootReport report = simulate_boot(signal_of(options, disk), default_boot_settings(DiskFormat::mini));
    EXPECT_EQ(report.outcome, BootOutcome::read_failure);
    EXPECT_EQ(report.head_track, 1);
    EXPECT_EQ(report.cpu.pc, 0xFF00);
}

TEST(BootRunOn, WhatTheStartedProgramDoes) {
    struct Case {
        const char* name;
        ProgramBytes code;  // raw boot code at $2200
        RunOnOutcome outcome;
        uint16_t pc;
    } cases[] = {
        {"loops", {0x4C, 0x00, 0x22}, RunOnOutcome::ran, 0x2200},
        {"goes to the monitor", {0xEA, 0x4C, 0x0B, 0xFE}, RunOnOutcome::monitor_entry, 0xFE0B},
        {"resets", {0x6C, 0xFC, 0xFF}, RunOnOutcome::reset, 0xFF00},
        {"meets an undocumented opcode", {0xEA, 0x02}, RunOnOutcome::undocumented_opcode, 0x2201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageOptions options = options_for(DiskFormat::mini, 0x2200, -1, true);
        BuiltDisk disk;
        build_disk(options, c.code, disk);
        BootSettings settings = default_boot_settings(DiskFormat::mini);
        settings.run_ms = 10;
        const BootReport report = simulate_boot(signal_of(options, disk), settings);
        ASSERT_EQ(report.outcome, BootOutcome::started);
        EXPECT_TRUE(boot_succeeded(report));
        EXPECT_EQ(report.run_on, c.outcome);
        EXPECT_EQ(report.cpu_after_run_on.pc, c.pc);
        if (c.outcome == RunOnOutcome::ran) {
            EXPECT_NEAR(report_seconds(report, report.run_on_cycles), 0.010, 0.0001);
        }
    }
}

}  // namespace
