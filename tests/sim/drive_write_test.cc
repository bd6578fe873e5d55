// The drive writes: a program of our own saves a sector through the PIA and
// the ACIA as OS-65D's driver does, and the sector lands on the track where
// the program put it, reads back in the same run and in a run of the disk as
// the first left it; the rest of the disk is untouched; a write-protected
// disk says so on port A and takes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk/boot_disk_facts.h"
#include "format/frame_decoder.h"
#include "format/signal_encoder.h"
#include "image/image_fixture.h"
#include "sim/boot_run.h"
#include "sim/sector_writer_program.h"

namespace {

DiskSignal sector_writer_disk() {
    const Bytes image = build(loader_options(DiskFormat::mini, SECTOR_WRITER_LOAD), sector_writer_program());
    SignalLayoutReport layout;
    return image_to_signal(geometry_for(DiskFormat::mini), image.data(), default_signal_timing(DiskFormat::mini),
                           layout);
}

BootReport run_sector_writer(const DiskSignal& disk, const std::vector<std::string>& until, bool protect = false) {
    BootSettings settings = default_boot_settings(DiskFormat::mini);
    settings.run_ms = 2000;
    settings.bench.until = until;
    settings.bench.write_protected = protect;
    return simulate_boot(disk, settings);
}

// The sector as the program sends it: mark, sector 1, one page, the page
// (i EOR $5A), then $47 $53. The program itself shows WROTE or FOUND only
// when the page it read back is this one.
std::vector<uint8_t> sector_bytes() {
    std::vector<uint8_t> bytes = {0x76, 0x01, 0x01};
    for (int i = 0; i < 256; i++) bytes.push_back(static_cast<uint8_t>(i ^ 0x5A));
    bytes.push_back(0x47);
    bytes.push_back(0x53);
    return bytes;
}

// The first and one past the last bit time where two tracks differ.
struct Window {
    size_t first = 0, end = 0;
};

Window changed_window(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    Window window;
    const auto first = std::mismatch(before.begin(), before.end(), after.begin());
    if (first.first == before.end()) return window;
    const auto last = std::mismatch(before.rbegin(), before.rend(), after.rbegin());
    window.first = static_cast<size_t>(first.first - before.begin());
    window.end = before.size() - static_cast<size_t>(last.first - before.rbegin());
    return window;
}

TEST(DriveWrites, ASectorWrittenInPlaceReadsBackAndNothingElseChanges) {
    const DiskSignal disk = sector_writer_disk();
    const BootReport first = run_sector_writer(disk, {"WROTE"});
    ASSERT_EQ(first.outcome, BootOutcome::started);
    ASSERT_TRUE(first.until_met);
    EXPECT_EQ(first.tracks_written, std::vector<int>{SECTOR_WRITER_TRACK});
    const std::vector<uint8_t> sector = sector_bytes();

    // Every other track is as it was; on track 5 one stretch changed: the
    // write gate's, some 10 ms after the index (the program waits for the
    // index to pass, then about 5 ms), no longer than the 261 frames and the
    // idle line before and after them.
    ASSERT_EQ(first.disk_after.tracks.size(), disk.tracks.size());
    for (size_t t = 0; t < disk.tracks.size(); t++) {
        if (static_cast<int>(t) == SECTOR_WRITER_TRACK) continue;
        EXPECT_TRUE(first.disk_after.tracks[t].bits == disk.tracks[t].bits) << "track " << t;
    }
    const std::vector<uint8_t>& before = disk.tracks[SECTOR_WRITER_TRACK].bits;
    const std::vector<uint8_t>& after = first.disk_after.tracks[SECTOR_WRITER_TRACK].bits;
    const Window window = changed_window(before, after);
    EXPECT_GT(window.first, 1250u);  // 10 ms at 125 kbit/s
    EXPECT_LT(window.first, 1500u);  // 12 ms
    EXPECT_GT(window.end - window.first, 261u * 11);
    EXPECT_LT(window.end - window.first, 261u * 11 + 200);

    // From where the gate opened, the receiver hears exactly the sector.
    const std::vector<uint8_t> written(after.begin() + static_cast<long>(window.first),
                                       after.begin() + static_cast<long>(window.end));
    const FrameDecode frames = decode_frames(written, 1.0, sector.size() + 1);
    EXPECT_EQ(frames.bytes, sector);
    EXPECT_EQ(frames.parity_errors + frames.framing_errors, 0u);

    // The disk as the first run left it: the program finds its sector (and
    // checks its page) and writes nothing.
    const BootReport second = run_sector_writer(first.disk_after, {"FOUND"});
    EXPECT_TRUE(second.until_met);
    EXPECT_TRUE(second.tracks_written.empty());
}

TEST(DriveWrites, AWriteProtectedDiskSaysSoAndTakesNothing) {
    const DiskSignal disk = sector_writer_disk();
    const BootReport report = run_sector_writer(disk, {"PROTECTED", "NOT WRITTEN"}, true);
    EXPECT_TRUE(report.until_met);
    EXPECT_TRUE(report.tracks_written.empty());
    for (size_t t = 0; t < disk.tracks.size(); t++) {
        EXPECT_TRUE(report.disk_after.tracks[t].bits == disk.tracks[t].bits) << "track " << t;
    }
}

}  // namespace
