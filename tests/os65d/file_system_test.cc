// Reading OS-65D disks: the directory, a file's bytes, and the health check
// with one fault per case on a disk the test builds byte by byte.
#include "os65d/file_system.h"

#include <functional>

#include <gtest/gtest.h>

#include "os65d_fixture.h"

using namespace os65d_fixture;

// Reads the fixture's directory. The fixture's directory holds 64 eight-byte entries in two
// one-page sectors, 32 in each. Only SYSTEM (0-13), HELLO (14) and DATA (15-16) are filled in. The
// other 61 are six '#' characters with zero tracks, so they are free and left out of the file
// list.
TEST(Os65dDirectory, ReadsEntriesFreeEntriesAndFreeTracks) {
    // disk_of goes through read_disk_bytes, the path the commands use, so the directory is read
    // from the decoded image and not from the raw vector.
    const DiskFile disk = disk_of(small_disk());
    Os65dDirectory directory;
    std::string why;
    // why is only worth printing when the read fails, so it is streamed onto the assertion.
    ASSERT_TRUE(read_directory(disk, directory, why)) << why;
    EXPECT_EQ(directory.track, 12);
    // Three files out of 64 entries means the 61 '#' entries are left out of this list.
    const std::vector<const Os65dEntry*> files = files_of(directory);
    ASSERT_EQ(files.size(), 3u);
    // Names stay in their stored six-character form, padded with spaces, so HELLO carries one
    // trailing blank.
    EXPECT_EQ(files[1]->name, "HELLO ");
    EXPECT_EQ(files[1]->first_track, 14);
    EXPECT_EQ(files[2]->last_track, 16);
    // 64 entry slots minus the 3 in use.
    EXPECT_EQ(free_entry_count(directory), 61u);
    // 0-13 the system's (the directory's 12 among them), 14-16 the files'.
    EXPECT_EQ(track_runs_text(free_tracks(disk, directory)), "17-39");
    // list's reader calls it a file system of three files, not a label.
    EXPECT_TRUE(disk.facts.label.os65d);
    // The count matches the three named directory entries.
    EXPECT_EQ(disk.facts.label.os65d_files, 3u);
}

// Each case damages track 12 of a fresh fixture and expects read_directory to refuse with that
// exact reason.
TEST(Os65dDirectory, RefusesDisksWithoutOne) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        const char* why;
    };
    // Offsets are from the start of track 12's slot. The 4-byte track header "CW", BCD track, "X"
    // comes first. Each one-page sector then takes 3 + 256 + 2 = 261 bytes, so byte 4 + 261 is
    // sector 2's $76 mark and byte 6 is sector 1's page count.
    const Case cases[] = {
        {"directory track unformatted", [](std::vector<uint8_t>& i) { std::fill(slot(i, 12), slot(i, 13), 0); },
         "directory track 12 has no track header of its own"},
        {"no sector 2", [](std::vector<uint8_t>& i) { slot(i, 12)[4 + 261] = 0; },
         "directory track 12 has no one-page sector 2 (the directory's)"},
        {"sector 1 two pages", [](std::vector<uint8_t>& i) { slot(i, 12)[6] = 2; },
         "directory track 12 has no one-page sector 1 (the directory's)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh image per case keeps one case's damage out of the next.
        std::vector<uint8_t> image = small_disk();
        c.change(image);
        Os65dDirectory directory;
        std::string why;
        EXPECT_FALSE(read_directory(disk_of(image), directory, why));
        EXPECT_EQ(why, c.why);
    }
}

// Reads DATA, which spans tracks 15-16. Each of those tracks has one 8-page sector whose byte i is
// (i + t) mod 256, so the track a byte came from shows in its value.
TEST(Os65dFiles, ReadsSectorsInTrackOrder) {
    const DiskFile disk = disk_of(small_disk());
    Os65dDirectory directory;
    std::string why;
    ASSERT_TRUE(read_directory(disk, directory, why));
    std::vector<uint8_t> bytes;
    // find_entry takes the padded stored name, not the typed one.
    ASSERT_TRUE(read_file_bytes(disk, *find_entry(directory, "DATA  "), bytes, why)) << why;
    ASSERT_EQ(bytes.size(), 2u * 2048);
    EXPECT_EQ(bytes[0], 15);          // track 15's first byte: 0 + 15
    EXPECT_EQ(bytes[2048], 16);       // track 16's
    // 300 + 16 = 316 wraps to 60 in a byte, as the fixture's uint8_t fill does.
    EXPECT_EQ(bytes[2048 + 300], static_cast<uint8_t>(300 + 16));
    // The size check below holds only if this second read replaces what bytes held from the DATA
    // read rather than appending to it.
    ASSERT_TRUE(read_file_bytes(disk, *find_entry(directory, "SYSTEM"), bytes, why)) << why;
    // Track 0's one page, tracks 1-11's eight, the directory's two sectors, none on 13.
    EXPECT_EQ(bytes.size(), 256u + 11 * 2048 + 2 * 256);
}

// Typed names are upper-cased and padded to six characters. Empty names, names over six
// characters, blanks, control bytes and a leading '#' are refused, each with its own reason.
TEST(Os65dNames, AreMatchedAsOs65dMatchesThem) {
    struct Case {
        const char* typed;
        bool good;
        const char* stored_or_why;
    };
    const Case cases[] = {
        {"hello", true, "HELLO "},
        {"BEXEC*", true, "BEXEC*"},
        {"A", true, "A     "},
        {"", false, "a file name needs at least one character"},
        {"TOOLONG", false, "'TOOLONG' is more than six characters, the most an OS-65D name has"},
        {"A B", false, "'A B' has ' ', which an OS-65D name cannot hold"},
        {"A\x01", false, "'A\\x01' has byte $01, which an OS-65D name cannot hold"},
        {"#FREE", false, "'#FREE' starts with '#', which marks a free directory entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string stored, why;
        EXPECT_EQ(stored_name_for(c.typed, stored, why), c.good);
        // On success the stored form is compared; on failure the reason is.
        EXPECT_EQ(c.good ? stored : why, c.stored_or_why);
    }
    const DiskFile disk = disk_of(small_disk());
    Os65dDirectory directory;
    std::string why;
    ASSERT_TRUE(read_directory(disk, directory, why));
    // Lookup matches all six stored characters. "HELL  " finds nothing even though "HELLO " begins
    // with HELL, so there is no prefix matching.
    EXPECT_NE(find_entry(directory, "HELLO "), nullptr);
    EXPECT_EQ(find_entry(directory, "HELL  "), nullptr);
}

// The untouched fixture must give an empty problem list, which is the baseline each fault case
// below departs from by one change.
TEST(Os65dCheck, AHealthyDiskHasNoProblems) {
    const DiskFile disk = disk_of(small_disk());
    Os65dDirectory directory;
    std::string why;
    ASSERT_TRUE(read_directory(disk, directory, why));
    EXPECT_TRUE(check_file_system(disk, directory).empty());
}

// One fault per case, each found and named by its track.
TEST(Os65dCheck, FindsEachFault) {
    // track is the track the problem is filed under. The non-BCD entry case uses NO_TRACK because
    // its tracks cannot be read as numbers.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        int track;
        const char* text;
    };
    // 2055 bytes: the 4-byte track header, the 3-byte sector header and the 2048 bytes of eight
    // pages.
    const size_t sector_end = 4 + 3 + 2048;  // where "GS" stands on a file's track
    // Slot byte 2 is the BCD track number, 3 the 'X', 5 the sector number and 6 the page count.
    // entry_offset(i) + 6 and + 7 hold an entry's BCD first and last track. Setting HELLO's last
    // track to 15 makes it overlap DATA. In "entry not BCD", $1A replaces DATA's first track while
    // its last stays bcd(16) = $16.
    const Case cases[] = {
        {"header missing", [](std::vector<uint8_t>& i) { std::fill(slot(i, 15), slot(i, 16), 0); }, 15,
         "track 15 (DATA): no track header: the track is not formatted"},
        {"header numbered wrong", [](std::vector<uint8_t>& i) { slot(i, 16)[2] = 0x61; }, 16,
         "track 16 (DATA): the track header says track $61"},
        {"header type wrong", [](std::vector<uint8_t>& i) { slot(i, 14)[3] = 0x59; }, 14,
         "track 14 (HELLO): the track header ends in $59, not $58 (\"X\")"},
        {"sector number wrong", [](std::vector<uint8_t>& i) { slot(i, 15)[5] = 2; }, 15,
         "track 15 (DATA): sector 2 where sector 1 belongs"},
        {"page count zero", [](std::vector<uint8_t>& i) { slot(i, 15)[6] = 0; }, 15,
         "track 15 (DATA): sector 1 has page count 0 (1 to 8 fit a sector)"},
        {"page count nine", [](std::vector<uint8_t>& i) { slot(i, 15)[6] = 9; }, 15,
         "track 15 (DATA): sector 1 has page count 9 (1 to 8 fit a sector)"},
        {"end mark wrong", [=](std::vector<uint8_t>& i) { slot(i, 16)[sector_end] = 0x48; }, 16,
         "track 16 (DATA): sector 1 has no end mark (\"GS\") after its pages: 48 53"},
        {"sector past the track",
         [=](std::vector<uint8_t>& i) {
             // A sector 2 of one page after sector 1: 2061 + 3 + 256 + 2 bytes, more than 2304.
             uint8_t* s = slot(i, 15) + sector_end + 2;
             // This is the same three-byte sector header one_sector writes: the $76 mark, the
             // sector number and the page count.
             s[0] = 0x76;
             s[1] = 2;
             s[2] = 1;
         },
         15, "track 15 (DATA): sector 2 (1 page) runs past the end of the track, which gave 2304 bytes"},
        {"file on an unformatted track", [](std::vector<uint8_t>& i) { std::fill(slot(i, 14), slot(i, 15), 0); }, 14,
         "track 14 (HELLO): no track header: the track is not formatted"},
        {"file's track without sector", [](std::vector<uint8_t>& i) { std::fill(slot(i, 14) + 4, slot(i, 15), 0); }, 14,
         "track 14 (HELLO): no sector on a track of a file"},
        {"two files on one track", [](std::vector<uint8_t>& i) { slot(i, 12)[entry_offset(1) + 7] = bcd(15); }, 15,
         "track 15 (HELLO, DATA): two files hold it"},
        {"entry past the disk", [](std::vector<uint8_t>& i) { slot(i, 12)[entry_offset(2) + 7] = bcd(45); }, 15,
         "directory entry 3 (DATA): it runs to track 45, past the disk's last track 39"},
        {"entry not BCD", [](std::vector<uint8_t>& i) { slot(i, 12)[entry_offset(2) + 6] = 0x1A; }, NO_TRACK,
         "directory entry 3 (DATA): its tracks $1A-$16 are not decimal (BCD) numbers"},
        {"entry backwards", [](std::vector<uint8_t>& i) { slot(i, 12)[entry_offset(2) + 7] = bcd(14); }, 15,
         "directory entry 3 (DATA): its last track 14 comes before its first 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh fixture so only its own fault is present.
        std::vector<uint8_t> image = small_disk();
        c.change(image);
        const DiskFile disk = disk_of(image);
        Os65dDirectory directory;
        std::string why;
        // Every change leaves track 12 readable, so each fault must surface in check_file_system
        // and not in read_directory.
        ASSERT_TRUE(read_directory(disk, directory, why)) << why;
        const std::vector<Os65dProblem> problems = check_file_system(disk, directory);
        // Exactly one problem per fault. On a mismatch the first and last problems are printed to
        // show what was extra.
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0].text + " / " + problems.back().text);
        EXPECT_EQ(problems[0].track, c.track);
        EXPECT_EQ(problems[0].text, c.text);
    }
}

// A file whose track did not decode cleanly is refused, not read as zeros.
TEST(Os65dFiles, ATrackWithDecodeErrorsIsReported) {
    DiskFile disk = disk_of(small_disk());
    // Marking the disk as a decoded stream makes the per-track decode reports below count.
    disk.kind = DiskFileKind::osi_stream;
    // Each of the 40 tracks gets a clean report of a full SLOT of bytes and no errors, so only the
    // faults set next stand out.
    disk.decoded.assign(TRACKS, TrackDecodeReport{SLOT, 0, 0});
    disk.decoded[15].parity_errors = 2;
    Os65dDirectory directory;
    std::string why;
    // Track 12 is still clean, so the directory reads.
    ASSERT_TRUE(read_directory(disk, directory, why));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(read_file_bytes(disk, *find_entry(directory, "DATA  "), bytes, why));
    EXPECT_EQ(why, "track 15: did not decode cleanly (2 parity errors, 0 framing errors)");
    const std::vector<Os65dProblem> problems = check_file_system(disk, directory);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "track 15 (DATA): did not decode cleanly: 2 parity errors, 0 framing errors");
    // A track cut short by the decoder: its sector runs past what it gave.
    disk.decoded[15].parity_errors = 0;
    // DATA's 8-page sector needs 4 + 3 + 2048 + 2 = 2057 bytes of the slot, more than the 1000 the
    // decoder now reports.
    disk.decoded[16].bytes = 1000;
    EXPECT_FALSE(read_file_bytes(disk, *find_entry(directory, "DATA  "), bytes, why));
    EXPECT_EQ(why, "track 16: sector 1 (8 pages) runs past the end of the track, which gave 1000 bytes");
}
