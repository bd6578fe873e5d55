// One disk written as .65d, osiemu bit stream and HFE boots alike: the same
// start time, within a millisecond of what an independent emulator (osiemu,
// running the machines' own ROMs) measured for the disk, and the same track
// figures; and every format's slots read back the same. An HFE file whose
// tracks are longer than the drive's turn keeps its own length.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "disk/boot_disk_facts.h"
#include "disk/disk_file.h"
#include "format/hfe_writer.h"
#include "format/osi_stream_writer.h"
#include "format/signal_encoder.h"
#include "image/image_fixture.h"

namespace {

Bytes program_of(size_t size) {
    Bytes program(size);
    for (size_t i = 0; i < size; i++) program[i] = static_cast<uint8_t>((i * 13 + i / 256) & 0xFF);
    return program;
}

// The .65d, laid out in time with the drive's defaults, and its signal
// written in each other format.
struct DiskFiles {
    Bytes image, stream, hfe;
};

DiskFiles disk_files(DiskFormat format, LoaderKind loader, uint16_t load, size_t size) {
    ImageOptions options = loader_options(format, load);
    options.loader = loader;
    DiskFiles files;
    files.image = build(options, program_of(size));
    SignalLayoutReport layout;
    const DiskSignal signal =
        image_to_signal(geometry_for(format), files.image.data(), default_signal_timing(format), layout);
    std::string error;
    EXPECT_TRUE(signal_to_osi_stream(signal, files.stream, error)) << error;
    EXPECT_TRUE(signal_to_hfe(signal, files.hfe, error)) << error;
    return files;
}

struct Booted {
    DiskFile disk;
    BootReport report;
};

Booted boot_file(const char* name, const Bytes& bytes) {
    Booted booted;
    std::string error;
    EXPECT_TRUE(read_disk_bytes(name, bytes, booted.disk, error)) << error;
    EXPECT_TRUE(lay_out_disk_signal(booted.disk, name, nullptr, error)) << error;
    booted.report = simulate_boot(booted.disk.signal, default_boot_settings(booted.disk.geometry->format));
    return booted;
}

double start_seconds(const BootReport& report) { return report_seconds(report, report.end_cycle); }

TEST(DiskFormatsBoot, EveryFormatStartsWhenTheIndependentEmulatorDoes) {
    struct Case {
        const char* name;
        DiskFormat format;
        LoaderKind loader;
        size_t size;
        double measured_seconds;   // osiemu, from reset to the program's start
        uint64_t revolution_bits;  // 200 ms at 125 kbit/s; 166.7 ms at 250 kbit/s
    };
    const Case cases[] = {
        {"5.25-inch, standard loader, 10240 bytes at $0300", DiskFormat::mini, LoaderKind::standard, 10240, 3.4125,
         25000},
        {"5.25-inch, fast loader, 10240 bytes at $0300", DiskFormat::mini, LoaderKind::fast, 10240, 3.2125, 25000},
        {"8-inch, standard loader, 30720 bytes at $0300", DiskFormat::full, LoaderKind::standard, 30720, 4.0035,
         41666},
    };
    constexpr double TOLERANCE_SECONDS = 0.001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiskFiles files = disk_files(c.format, c.loader, 0x0300, c.size);
        const Booted image = boot_file("disk.65d", files.image);
        const Booted stream = boot_file(c.format == DiskFormat::mini ? "disk.os5" : "disk.os8", files.stream);
        const Booted hfe = boot_file("disk.hfe", files.hfe);
        for (const Booted* booted : {&image, &stream, &hfe}) {
            ASSERT_EQ(booted->report.outcome, BootOutcome::started);
            EXPECT_NEAR(start_seconds(booted->report), c.measured_seconds, TOLERANCE_SECONDS);
            // An HFE track holds whole bytes of two serial bits: 41667 bits fill 20834 bytes, 41668 bits.
            EXPECT_NEAR(static_cast<double>(booted->report.revolution_bits), static_cast<double>(c.revolution_bits),
                        2.0);
            // The same tracks read, in the same order, each taking as many turns.
            ASSERT_EQ(booted->report.visits.size(), image.report.visits.size());
            for (size_t v = 0; v < image.report.visits.size(); v++) {
                EXPECT_EQ(booted->report.visits[v].track, image.report.visits[v].track);
                EXPECT_EQ(booted->report.visits[v].bytes_stored, image.report.visits[v].bytes_stored);
                EXPECT_EQ(booted->report.visits[v].index_pulses, image.report.visits[v].index_pulses);
            }
            // list's slot bytes: what each format gives back is the image's.
            EXPECT_TRUE(booted->disk.image == files.image);
        }
        EXPECT_EQ(stream.report.revolution_bits, c.revolution_bits);
    }
}

// osiemu's osi2hfe writes a whole 3328-byte track block, 26624 bit times, as
// an HFE track: on a floppy emulator that length is the turn, 213.0 ms.
TEST(DiskFormatsBoot, AnHfeFileKeepsItsOwnTrackLength) {
    const DiskFiles files = disk_files(DiskFormat::mini, LoaderKind::standard, 0x0300, 10240);
    DiskFile disk;
    std::string error;
    ASSERT_TRUE(read_disk_bytes("disk.os5", files.stream, disk, error)) << error;
    DiskSignal long_tracks = disk.signal;
    for (TrackSignal& track : long_tracks.tracks) track.bits.resize(3328 * 8, 1);
    Bytes hfe;
    ASSERT_TRUE(signal_to_hfe(long_tracks, hfe, error)) << error;
    const Booted booted = boot_file("long.hfe", hfe);
    ASSERT_EQ(booted.report.outcome, BootOutcome::started);
    EXPECT_EQ(booted.report.revolution_bits, 26624u);
    EXPECT_TRUE(booted.disk.image == files.image);
}

}  // namespace
