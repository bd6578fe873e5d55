// Writing OS-65D disks: blank data disks, put, rm and put again, the
// refusals that leave a disk as it was, and changed tracks laid out in time.
#include "os65d/disk_writer.h"

#include <gtest/gtest.h>

#include "format/frame_decoder.h"
#include "format/signal_encoder.h"
#include "os65d_fixture.h"

using namespace os65d_fixture;

namespace {

// A DiskFile read from a freshly formatted data disk of the given geometry, mini unless told
// otherwise.
DiskFile blank_disk(DiskFormat format = DiskFormat::mini) {
    return disk_of(blank_data_disk(geometry_for(format)));
}

// A failed read is recorded as a test failure, but the possibly empty directory is still returned.
Os65dDirectory directory_of(const DiskFile& disk) {
    Os65dDirectory directory;
    std::string why;
    EXPECT_TRUE(read_directory(disk, directory, why)) << why;
    return directory;
}

// The name goes through stored_name_for, which gives the padded, upper-case form seen in the
// entries below; the contents are bytes copies of fill.
PutRequest request(const char* name, size_t bytes, uint8_t fill = 0x5A) {
    PutRequest r;
    std::string why;
    EXPECT_TRUE(stored_name_for(name, r.stored_name, why));
    r.bytes.assign(bytes, fill);
    return r;
}

}  // namespace

TEST(Os65dBlankDisk, HasEveryHeaderAndAnEmptyDirectory) {
    for (const DiskFormat format : {DiskFormat::mini, DiskFormat::full}) {
        const DiskGeometry& g = geometry_for(format);
        SCOPED_TRACE(g.name);
        const std::vector<uint8_t> image = blank_data_disk(g);
        ASSERT_EQ(image.size(), g.image_size);
        for (size_t i = 0; i < g.track_slot_size; i++) ASSERT_EQ(image[i], 0) << "track 0 is blank";
        for (int t = 1; t <= g.last_track; t++) {
            const uint8_t* s = image.data() + t * g.track_slot_size;
            EXPECT_EQ(s[0], 0x43);
            EXPECT_EQ(s[1], 0x57);
            // Every track from 1 to last_track, the directory's included, gets the same four-byte
            // header.
            EXPECT_EQ(s[2], bcd(t));
            EXPECT_EQ(s[3], 0x58);
        }
        const uint8_t* d = image.data() + g.directory_track * g.track_slot_size;
        // Sector 1: 76 01 01, 32 free entries "######" 00 00, "GS"; sector 2 the same.
        for (int sector = 0; sector < 2; sector++) {
            // Sectors are 261 bytes apart: a 3-byte sector header, one 256-byte page of 32
            // eight-byte entries, then two trailing bytes.
            const uint8_t* at = d + 4 + sector * 261;
            EXPECT_EQ(at[0], 0x76);
            EXPECT_EQ(at[1], sector + 1);
            EXPECT_EQ(at[2], 1);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(at + 3), 6), "######");
            EXPECT_EQ(at[3 + 6], 0);
            EXPECT_EQ(at[259], 0x47);
            EXPECT_EQ(at[260], 0x53);
        }
        const DiskFile disk = disk_of(image);
        const Os65dDirectory directory = directory_of(disk);
        // 2 sectors × 32 entries = 64.
        EXPECT_EQ(free_entry_count(directory), 64u);
        // Tracks 1 to last_track less the directory track: 39 - 1 = 38 on a mini disk.
        EXPECT_EQ(free_tracks(disk, directory).size(), static_cast<size_t>(g.last_track - 1));
        EXPECT_TRUE(check_file_system(disk, directory).empty());
        EXPECT_TRUE(disk.facts.label.os65d);
        EXPECT_EQ(disk.facts.label.os65d_files, 0u);
    }
}

TEST(Os65dPut, WritesTracksAndTheEntryAsOs65dDoes) {
    DiskFile disk = blank_disk();
    // 2058 bytes need two 2048-byte tracks; the i × 7 pattern shows which byte lands where.
    PutRequest r = request("prog", 2048 + 10);
    for (size_t i = 0; i < r.bytes.size(); i++) r.bytes[i] = static_cast<uint8_t>(i * 7);
    PutResult result;
    std::string error;
    ASSERT_TRUE(put_file(disk, r, result, error)) << error;
    EXPECT_EQ(result.first_track, 1);
    EXPECT_EQ(result.last_track, 2);
    // The directory track 12 is rewritten along with the two data tracks.
    EXPECT_EQ(result.changed_tracks, (std::vector<int>{1, 2, 12}));
    // Track 2: header, sector 1 of 8 pages, the last 10 bytes then zeros, "GS".
    const uint8_t* s = slot(disk.image, 2);
    const uint8_t expected_start[] = {0x43, 0x57, 0x02, 0x58, 0x76, 0x01, 0x08};
    EXPECT_EQ(std::vector<uint8_t>(s, s + 7), std::vector<uint8_t>(expected_start, expected_start + 7));
    // Track 2's data starts with byte 2048, whose value 2048 × 7 = 14336 truncates to 0.
    EXPECT_EQ(s[7], static_cast<uint8_t>(2048 * 7));
    // Bytes past the file's 2058 are zero-filled up to the end of the sector.
    EXPECT_EQ(s[7 + 10], 0);
    EXPECT_EQ(s[7 + 2048], 0x47);
    EXPECT_EQ(s[7 + 2049], 0x53);
    const uint8_t* entry = slot(disk.image, 12) + entry_offset(0);
    // The entry is the six-character name, upper-cased and space-padded, then the first and last
    // track.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), 8), std::string("PROG  \x01\x02", 8));
    // Read back as the reader reads any disk.
    disk = disk_of(disk.image);
    const Os65dDirectory directory = directory_of(disk);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(read_file_bytes(disk, *find_entry(directory, "PROG  "), bytes, error)) << error;
    // The read is cut to the 2058 bytes put so that only the file's own bytes are compared.
    bytes.resize(r.bytes.size());
    EXPECT_EQ(bytes, r.bytes);
    EXPECT_TRUE(check_file_system(disk, directory).empty());
}

TEST(Os65dPut, RmAndPutAgain) {
    DiskFile disk = blank_disk();
    PutResult result;
    std::string error;
    ASSERT_TRUE(put_file(disk, request("A", 3 * 2048), result, error)) << error;  // 1-3
    ASSERT_TRUE(put_file(disk, request("B", 2048), result, error)) << error;      // 4
    EXPECT_EQ(result.first_track, 4);
    // remove_file returns 0 on success and -1 when no entry has the name, with error set.
    EXPECT_EQ(remove_file(disk, "A     ", error), 0) << error;
    // DELETE leaves the tracks' bytes; the entry is free again.
    EXPECT_EQ(slot(disk.image, 1)[7], 0x5A);
    const uint8_t* entry = slot(disk.image, 12) + entry_offset(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), 8), std::string("######\0\0", 8));
    // Two tracks fit the hole at 1-3; the entry freed is taken again.
    ASSERT_TRUE(put_file(disk, request("C", 2 * 2048), result, error)) << error;
    // First fit: C's two tracks take 1-2 of the freed 1-3, and it reuses entry 0.
    EXPECT_EQ(result.first_track, 1);
    EXPECT_EQ(result.last_track, 2);
    EXPECT_EQ(result.entry, 0);
    // Four do not: they go past B.
    ASSERT_TRUE(put_file(disk, request("D", 4 * 2048), result, error)) << error;
    // The free runs are now track 3 alone and 5 onward, so four tracks start at 5.
    EXPECT_EQ(result.first_track, 5);
    EXPECT_EQ(remove_file(disk, "NONE  ", error), -1);
    EXPECT_EQ(error, "no file 'NONE' on the disk");
    disk = disk_of(disk.image);
    EXPECT_TRUE(check_file_system(disk, directory_of(disk)).empty());
}

TEST(Os65dPut, SkipsTheDirectoryTrackAndTakesTracksAsked) {
    DiskFile disk = blank_disk();
    PutResult result;
    std::string error;
    PutRequest r = request("BIG", 4 * 2048);
    r.first_track = 10;
    r.last_track = 14;  // one more than it needs, and 12 is the directory's
    EXPECT_FALSE(put_file(disk, r, result, error));
    EXPECT_EQ(error, "track 12 is not free (it holds the directory)");
    r.first_track = 13;
    // Five tracks for a four-track file are taken: asking more than needed is accepted, fewer is
    // refused.
    r.last_track = 17;
    ASSERT_TRUE(put_file(disk, r, result, error)) << error;
    EXPECT_EQ(result.last_track, 17);
    // Found runs step over the directory: 11 tracks from 1 are 1-11, the next 12 start at 18.
    ASSERT_TRUE(put_file(disk, request("ELEVEN", 11 * 2048), result, error)) << error;
    EXPECT_EQ(result.first_track, 1);
    ASSERT_TRUE(put_file(disk, request("TWELVE", 12 * 2048), result, error)) << error;
    // Once ELEVEN is written, the first run of 12 is 18-29, since 12 holds the directory and 13-17
    // hold BIG.
    EXPECT_EQ(result.first_track, 18);
}

TEST(Os65dPut, RefusesAndLeavesTheDiskAsItWas) {
    struct Case {
        const char* name;
        std::function<void(DiskFile&, PutRequest&)> setup;
        const char* error;
    };
    const Case cases[] = {
        {"name exists", [](DiskFile&, PutRequest& r) { r = request("HELLO", 10); },
         "'HELLO' is on the disk already, tracks 14-14 (use --force to replace it)"},
        {"too few free tracks", [](DiskFile&, PutRequest& r) { r = request("HUGE", 24 * 2048); },
         "the file needs 24 tracks in a row; the disk has no such run of free tracks (23 free in all)"},
        {"tracks asked not free", [](DiskFile&, PutRequest& r) { r.first_track = 15; r.last_track = 17; },
         "track 15 is not free"},
        {"tracks too few", [](DiskFile&, PutRequest& r) { r.bytes.assign(3 * 2048, 1); r.first_track = 20; r.last_track = 21; },
         "the file needs 3 tracks; 20-21 are 2"},
        {"tracks off the disk", [](DiskFile&, PutRequest& r) { r.first_track = 38; r.last_track = 40; },
         "tracks 38-40 are not tracks 1 to 39 of this disk"},
        {"empty file", [](DiskFile&, PutRequest& r) { r.bytes.clear(); }, "the file is empty"},
        {"damaged file system", [](DiskFile& d, PutRequest&) { slot(d.image, 16)[2] = 0x61; },
         "the disk's file system is damaged (track 16 (DATA): the track header says track $61; 'spindisk dir "
         "--check' lists 1 problem)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // small_disk holds HELLO on 14 and DATA on 15-16, as the messages here and the force test
        // show.
        DiskFile disk = disk_of(small_disk());
        PutRequest r = request("NEW", 10);
        c.setup(disk, r);
        // The snapshot follows setup, so any difference below comes from put_file alone.
        const std::vector<uint8_t> before = disk.image;
        PutResult result;
        std::string error;
        EXPECT_FALSE(put_file(disk, r, result, error));
        EXPECT_EQ(error, c.error);
        // Only the name's refusal is the one --force overrides.
        EXPECT_EQ(result.name_taken, std::string(c.name) == "name exists");
        EXPECT_EQ(disk.image, before);
    }
}

// 64 one-track files fill the directory of an 8-inch disk (76 tracks, 12-page sectors).
TEST(Os65dPut, AFullDirectoryTakesNoMore) {
    DiskFile disk = blank_disk(DiskFormat::full);
    PutResult result;
    std::string error;
    for (int i = 0; i < 64; i++) {
        // 3072 bytes fill exactly one full-format track of 12 pages.
        ASSERT_TRUE(put_file(disk, request(("F" + std::to_string(i)).c_str(), 3072), result, error)) << i << error;
    }
    // Files 0-6 take tracks 1-7 and files 7-63 take 9-65: 7 + 57 = 64.
    EXPECT_EQ(result.first_track, 65);  // 1-7, 9-65: the directory's track 8 skipped
    EXPECT_EQ(slot(disk.image, 0)[0], 0);
    // 0xF00 = 3840, the full slot size.
    const uint8_t* last = disk.image.data() + 65 * 0xF00;
    // Byte 6 is the sector's page count, after the 4-byte header, the marker and the sector
    // number.
    EXPECT_EQ(last[6], 12);  // one sector of 12 pages
    EXPECT_EQ(last[7 + 3072], 0x47);
    // Tracks 66-76 are still free, so this refusal comes from the 64 entries alone.
    EXPECT_FALSE(put_file(disk, request("MORE", 10), result, error));
    EXPECT_EQ(error, "the directory is full: all 64 entries are in use");
}

TEST(Os65dPut, ForceReplacesAFileInItsEntry) {
    DiskFile disk = disk_of(small_disk());
    PutRequest r = request("DATA", 2048, 0x11);
    r.replace = true;
    PutResult result;
    std::string error;
    ASSERT_TRUE(put_file(disk, r, result, error)) << error;
    EXPECT_TRUE(result.replaced);
    // The replaced file keeps DATA's own entry instead of taking a free one.
    EXPECT_EQ(result.entry, 2);
    EXPECT_EQ(result.first_track, 15);  // the first free run once DATA's 15-16 are free
    // 2048 bytes need one track, so the run ends where it starts.
    EXPECT_EQ(result.last_track, 15);
}

// A changed track laid out in time: the header a lead-in after the index,
// sector 1 after the driver's gap, and the controller reads it back whole.
TEST(Os65dLayout, ChangedTracksDecodeBackAndOthersStay) {
    DiskFile disk = blank_disk();
    std::string error;
    // The whole disk's signal is laid out first so that track 30 can be compared after the put.
    ASSERT_TRUE(lay_out_disk_signal(disk, "blank.65d", nullptr, error)) << error;
    const std::vector<uint8_t> untouched = disk.signal.tracks[30].bits;
    PutResult result;
    ASSERT_TRUE(put_file(disk, request("X", 2048, 0xA5), result, error)) << error;
    // Only tracks 1, 2 and 12 are laid out again; track 30 is not in the list and must keep its
    // bits.
    lay_out_changed_tracks(disk, result.changed_tracks);
    EXPECT_EQ(disk.signal.tracks[30].bits, untouched);
    const std::vector<uint8_t>& bits = disk.signal.tracks[1].bits;
    // 11700 us at 125 kbit/s: the header's start bit at bit time 1463; 215 idle bits after its 44.
    size_t first_start = 0;
    while (bits[first_start] == 1) first_start++;
    EXPECT_EQ(first_start, 1463u);
    // 44 bits are the header's 4 bytes at 11 bits each.
    size_t sector_start = first_start + 44;
    while (bits[sector_start] == 1) sector_start++;
    EXPECT_EQ(sector_start, 1463u + 44 + 215);
    const FrameDecode frames = decode_frames(bits, 1.0, 2304);
    // 4 header bytes + 3 sector header bytes + 8 pages + 2 trailing bytes = 2057, the span
    // compared below.
    ASSERT_EQ(frames.bytes.size(), 4u + 3 + 2048 + 2);
    EXPECT_EQ(std::vector<uint8_t>(frames.bytes.begin(), frames.bytes.end()),
              std::vector<uint8_t>(slot(disk.image, 1), slot(disk.image, 1) + 2057));
    EXPECT_EQ(frames.parity_errors, 0u);
}
