// OS-65D's file system as it stands on a disk's tracks: each track's header
// and sectors, the directory on its track, a file's bytes, and the checks
// OSI's disk utility makes. Pure: it reads the track slots of a DiskFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk_file.h"
#include "image/geometry.h"

// After a sector's pages: "GS", the same two bytes on every disk measured.
constexpr uint8_t SECTOR_END_0 = 0x47;  // 'G'
constexpr uint8_t SECTOR_END_1 = 0x53;  // 'S'
constexpr size_t SECTOR_HEADER_SIZE = 3;  // mark, number, page count
constexpr size_t SECTOR_END_SIZE = 2;

// The directory: sectors 1 and 2 of its track, one page each, 32 entries of
// eight bytes (six characters of name, first and last track in BCD).
constexpr int DIRECTORY_SECTORS = 2;
constexpr int ENTRIES_PER_DIRECTORY_SECTOR = 32;
constexpr int OS65D_ENTRY_COUNT = DIRECTORY_SECTORS * ENTRIES_PER_DIRECTORY_SECTOR;  // 64
constexpr size_t OS65D_NAME_SIZE = 6;
constexpr size_t OS65D_ENTRY_SIZE = 8;
constexpr uint8_t FREE_ENTRY_FILL = '#';  // a free entry's name is "######"

struct SectorScan {
    int number = 0;       // as written after the mark
    int pages = 0;        // as written
    size_t offset = 0;    // slot offset of the mark
    size_t data = 0;      // slot offset of the first page
    bool end_mark = false;  // "GS" follows the pages
    bool complete = false;  // the pages and end mark lie within what the track gave
};

enum class TrackHeader {
    boot,          // track 0: the boot ROM's track, no header
    good,          // "CW", its own number in BCD, "X"
    missing,       // no "CW" on the track: never formatted (or erased)
    wrong_number,  // "CW" and another track's number
    wrong_type,    // "CW", the number, and not "X"
};

// One track as OS-65D's driver finds it: the header (searched for, as the
// driver does), then sector 1, 2, ... each where the last one ended.
struct TrackScan {
    int track = 0;
    TrackHeader header = TrackHeader::missing;
    uint8_t header_number = 0;  // the number found, for wrong_number
    uint8_t header_type = 0;    // the type byte found, for wrong_type
    size_t header_offset = 0;
    size_t available = 0;       // bytes the track gave: the slot, or what was decoded
    std::vector<SectorScan> sectors;  // in order, up to the first broken one
    // Why the sector list ended early, "" when it ended cleanly: "sector 2 has
    // page count 0", "sector 1 has no end mark (\"GS\")", ...
    std::string sector_problem;
    size_t parity_errors = 0, framing_errors = 0;  // from decoding a bit stream
};

TrackScan scan_track(const DiskFile& disk, int track);

struct Os65dEntry {
    int index = 0;          // 0..63 in directory order
    std::string name;       // the six bytes as stored
    uint8_t first_bcd = 0, last_bcd = 0;
    int first_track = 0, last_track = 0;  // decoded; -1 when not BCD
    bool free = false;
};

struct Os65dDirectory {
    int track = 0;
    std::vector<Os65dEntry> entries;  // all 64, free ones included
};

// Reads the directory as OS-65D does. False with why not ("directory track 12
// has no sector 2", "this is a SpinLoad disk: ...") when the disk has none.
bool read_directory(const DiskFile& disk, Os65dDirectory& directory, std::string& why);

// The entries in use, in directory order.
std::vector<const Os65dEntry*> files_of(const Os65dDirectory& directory);
size_t free_entry_count(const Os65dDirectory& directory);

// Tracks no file and not the directory hold: 1..last, in order.
std::vector<int> free_tracks(const DiskFile& disk, const Os65dDirectory& directory);

// "20, 31-39": a sorted list of tracks as runs.
std::string track_runs_text(const std::vector<int>& tracks);

// The name without its padding, for people: "HANG".
std::string display_name(const std::string& stored);

// A user's name in the directory's form: upper case, padded to six with
// spaces. False with why not: empty, more than six characters, or a byte
// a directory cannot hold (a control character, '#' at its start, ...).
bool stored_name_for(const std::string& name, std::string& stored, std::string& why);

// The entry whose name matches, or nullptr.
const Os65dEntry* find_entry(const Os65dDirectory& directory, const std::string& stored_name);

// One finding of the health check: the track it is about, and a sentence.
struct Os65dProblem {
    int track;
    std::string text;  // "track 18 (HANG): sector 1 has no end mark"
};

// Every track examined as OSI's disk utility does, and the directory against
// the tracks: headers present and numbered right, each sector's mark,
// number, page count and end mark, sectors past the track's end, tracks that
// did not decode cleanly, entries pointing at unformatted or missing tracks,
// two files on one track.
std::vector<Os65dProblem> check_file_system(const DiskFile& disk, const Os65dDirectory& directory);

// A file's bytes: each of its tracks' sectors' pages, in track and sector
// order (track 0, the boot track, gives the pages its boot header names).
// False with why when a track of it is not readable intact.
bool read_file_bytes(const DiskFile& disk, const Os65dEntry& entry, std::vector<uint8_t>& bytes, std::string& why);

// Decimal from BCD ($17 -> 17); -1 when a digit is not 0-9.
int from_bcd(uint8_t bcd);
