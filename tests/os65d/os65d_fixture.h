// A small OS-65D disk built byte by byte for the tests, independently of the
// library's writer: track headers, one-sector tracks, a directory on track
// 12 and a BASIC file of known tokens on track 14.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk_file.h"

namespace os65d_fixture {

constexpr size_t SLOT = 0x900;  // a 5.25-inch track slot
constexpr int TRACKS = 40;
constexpr int DIRECTORY_TRACK = 12;
constexpr size_t SECTOR_PAGES = 8;

// 10 PRINT"HI"
// 20 END
// as BASIC holds it from $327E: a 0, then per line link, number, tokens, 0;
// then the closing zero link and the byte OS-65D's end pointer counts past it.
inline std::vector<uint8_t> basic_workspace() {
    return {
        0x00,                                            // $327E
        0x89, 0x32, 0x0A, 0x00, 0x97, '"', 'H', 'I', '"', 0x00,  // $327F: link $3289, line 10, PRINT "HI"
        0x8F, 0x32, 0x14, 0x00, 0x80, 0x00,              // $3289: link $328F, line 20, END
        0x00, 0x00,                                      // $328F: the closing link
        0x00,                                            // $3291
    };
}
constexpr char BASIC_LISTING[] = " 10 PRINT\"HI\"\n 20 END\n";

// The file's first track: header (start $327F, end $3292, 1 track), the workspace.
inline std::vector<uint8_t> basic_file() {
    std::vector<uint8_t> file = {0x7F, 0x32, 0x92, 0x32, 0x01};
    const std::vector<uint8_t> workspace = basic_workspace();
    file.insert(file.end(), workspace.begin(), workspace.end());
    file.resize(SECTOR_PAGES * 256, 0);
    return file;
}

inline uint8_t bcd(int n) { return static_cast<uint8_t>((n / 10) * 16 + n % 10); }

inline uint8_t* slot(std::vector<uint8_t>& image, int track) { return image.data() + track * SLOT; }

inline void header(std::vector<uint8_t>& image, int track) {
    uint8_t* s = slot(image, track);
    s[0] = 0x43;  // 'C'
    s[1] = 0x57;  // 'W'
    s[2] = bcd(track);
    s[3] = 0x58;  // 'X'
}

// Sector 1 of the track: mark, number, pages, the bytes, "GS".
inline void one_sector(std::vector<uint8_t>& image, int track, const std::vector<uint8_t>& pages) {
    uint8_t* s = slot(image, track) + 4;
    s[0] = 0x76;
    s[1] = 1;
    s[2] = static_cast<uint8_t>(pages.size() / 256);
    std::copy(pages.begin(), pages.end(), s + 3);
    s[3 + pages.size()] = 0x47;
    s[4 + pages.size()] = 0x53;
}

struct Entry {
    std::string name;  // six characters
    int first, last;
};

// Offset of entry i in the directory track's slot: header 4, sector header 3,
// and for entries 32 and on sector 1's 256 bytes, "GS" and sector 2's header.
inline size_t entry_offset(int i) { return 4 + 3 + (i / 32) * (256 + 2 + 3) + (i % 32) * 8; }

inline void directory(std::vector<uint8_t>& image, const std::vector<Entry>& entries) {
    uint8_t* s = slot(image, DIRECTORY_TRACK);
    for (int sector = 0; sector < 2; sector++) {
        uint8_t* at = s + 4 + sector * 261;
        at[0] = 0x76;
        at[1] = static_cast<uint8_t>(sector + 1);
        at[2] = 1;
        at[259] = 0x47;
        at[260] = 0x53;
    }
    for (int i = 0; i < 64; i++) {
        uint8_t* e = s + entry_offset(i);
        if (i < static_cast<int>(entries.size())) {
            std::copy(entries[i].name.begin(), entries[i].name.end(), e);
            e[6] = bcd(entries[i].first);
            e[7] = bcd(entries[i].last);
        } else {
            std::fill(e, e + 6, '#');
            e[6] = e[7] = 0;
        }
    }
}

// Every track formatted; HELLO (BASIC) on track 14, DATA on 15-16 (two
// tracks of counting bytes), track 0 the system's boot track.
inline std::vector<uint8_t> small_disk() {
    std::vector<uint8_t> image(TRACKS * SLOT, 0);
    uint8_t* boot = slot(image, 0);
    boot[0] = 0x22;  // load at $2200, 1 page
    boot[1] = 0x00;
    boot[2] = 0x01;
    for (int t = 1; t < TRACKS; t++) header(image, t);
    one_sector(image, 14, basic_file());
    for (int t = 15; t <= 16; t++) {
        std::vector<uint8_t> pages(SECTOR_PAGES * 256);
        for (size_t i = 0; i < pages.size(); i++) pages[i] = static_cast<uint8_t>(i + t);
        one_sector(image, t, pages);
    }
    for (int t = 1; t <= 11; t++) one_sector(image, t, std::vector<uint8_t>(SECTOR_PAGES * 256, static_cast<uint8_t>(t)));
    directory(image, {{"SYSTEM", 0, 13}, {"HELLO ", 14, 14}, {"DATA  ", 15, 16}});
    return image;
}

// The disk as the commands read it.
inline DiskFile disk_of(const std::vector<uint8_t>& image) {
    DiskFile disk;
    std::string error;
    read_disk_bytes("test.65d", image, disk, error);
    return disk;
}

}  // namespace os65d_fixture
