// The screen as text: the window a monitor shows, or the whole video
// memory, and finding a text on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/machine_profile.h"
#include "sim/screen.h"

namespace {

// Copies each character of text, as its byte, into video starting at offset at. The caller keeps
// at plus the text's length within the buffer.
void put(std::vector<uint8_t>& video, size_t at, const std::string& text) {
    for (size_t i = 0; i < text.size(); i++) video[at + i] = static_cast<uint8_t>(text[i]);
}

// Dereferences the lookup without a check, so name must be in the profile table. Looking up "c2",
// for example, returns nullptr.
const MachineProfile& profile(const char* name) { return *find_machine_profile(name); }

TEST(Screen, TheWindowAMonitorShows) {
    // On the C1P the window is 24 x 24 from $D085: row 4, column 5 of the
    // 32-byte rows. Offset $85 is its top left corner, $85 + 23 its top
    // right, $85 + 23 * 32 its bottom left; $84 is just left of it.
    std::vector<uint8_t> video(0x400, ' ');
    put(video, 0x85, "HI");
    put(video, 0x85 + 23, "<");
    put(video, 0x84, "X");
    // A byte that is not printable, here $01 at row 1, column 0 of the window, shows up as '.' in
    // the text.
    video[0x85 + 32] = 0x01;
    put(video, 0x85 + 23 * 32, "END");
    // false asks for only the monitor's window, so there are 24 rows of 24 characters.
    const std::vector<std::string> rows = screen_rows(video, profile("c1p").video, false);
    ASSERT_EQ(rows.size(), 24u);
    // "HI", then 21 spaces, then "<" at column 23 makes 24 characters. The X at $84, just left of
    // the window, does not appear.
    EXPECT_EQ(rows[0], "HI" + std::string(21, ' ') + "<");
    EXPECT_EQ(rows[1], "." + std::string(23, ' '));
    EXPECT_EQ(rows[23], "END" + std::string(21, ' '));
    EXPECT_TRUE(screen_shows(rows, "HI "));
    EXPECT_FALSE(screen_shows(rows, "XHI")) << "the X is outside the window";
    // screen_shows matches within a single row, so text never joins the end of one row to the
    // start of the next.
    EXPECT_FALSE(screen_shows(rows, "<."))  << "a text does not run on into the next row";
}

TEST(Screen, TheWholeVideoMemory) {
    struct Case {
        const char* machine;
        size_t size, columns, rows;
        size_t at;          // where "Z" is put
        size_t row, column; // where it shows
    } cases[] = {
        {"c1p", 0x400, 32, 32, 0x3FF, 31, 31},
        {"c4p", 0x800, 64, 32, 0x41, 1, 1},
        {"c3", 0x800, 64, 32, 0x7FF, 31, 63},
    };
    // Offset = row × columns + column. For c1p, $3FF is 31 × 32 + 31. For c4p, $41 is 1 × 64 + 1.
    // For c3, $7FF is 31 × 64 + 63.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        std::vector<uint8_t> video(c.size, ' ');
        put(video, c.at, "Z");
        const std::vector<std::string> rows = screen_rows(video, profile(c.machine).video, true);
        ASSERT_EQ(rows.size(), c.rows);
        for (const std::string& row : rows) EXPECT_EQ(row.size(), c.columns);
        EXPECT_EQ(rows[c.row][c.column], 'Z');
    }
    // The 540 board's window is all of it.
    std::vector<uint8_t> video(0x800, 'A');
    // For c4p the window starts at $D000 and covers all 2 KB, so window mode and whole-memory mode
    // give the same rows.
    EXPECT_EQ(screen_rows(video, profile("c4p").video, false), screen_rows(video, profile("c4p").video, true));
}

TEST(MachineProfiles, TheTable) {
    struct Case {
        const char* name;
        bool takes_mini, takes_full;
        uint64_t cpu_hz;
        uint16_t video_size;
        uint16_t window_start;
        KeyboardKind keyboard;
    } cases[] = {
        {"c1p", true, true, 983040, 0x400, 0xD085, KeyboardKind::matrix_active_low},
        {"c1p-2mhz", true, true, 1966080, 0x400, 0xD085, KeyboardKind::matrix_active_low},
        {"c4p", true, true, 1966080, 0x800, 0xD000, KeyboardKind::matrix_active_high},
        {"c3", false, true, 1966080, 0x800, 0xD000, KeyboardKind::matrix_active_high},
        {"400", true, true, 1000000, 0x400, 0xD000, KeyboardKind::ascii},
        {"c2-serial", true, true, 1966080, 0, 0xD000, KeyboardKind::serial},
        {"c3-serial", false, true, 1966080, 0, 0xD000, KeyboardKind::serial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MachineProfile* p = find_machine_profile(c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(machine_takes_disk(*p, DiskFormat::mini), c.takes_mini);
        EXPECT_EQ(machine_takes_disk(*p, DiskFormat::full), c.takes_full);
        EXPECT_EQ(p->cpu_hz, c.cpu_hz);
        EXPECT_EQ(p->video.size, c.video_size);
        EXPECT_EQ(p->video.window_start, c.window_start);
        EXPECT_EQ(p->keyboard, c.keyboard);
    }
    // The table has as many rows as there are profiles, so every profile is checked.
    EXPECT_EQ(MACHINE_PROFILE_COUNT, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(find_machine_profile("c2"), nullptr);
    // With no profile named, a mini disk picks c1p and a full disk picks c3. c3 is one of the
    // profiles that takes only full disks.
    EXPECT_STREQ(default_machine_profile(DiskFormat::mini).name, "c1p");
    EXPECT_STREQ(default_machine_profile(DiskFormat::full).name, "c3");
}

}  // namespace
