// Reading OS-65D's tracks, its directory and its files, and the health check.
#include "os65d/file_system.h"

#include <algorithm>
#include <map>

#include "base/text.h"

namespace {

// The boot track starts with the boot ROM's header: load address (high,
// low) and page count; the pages follow.
constexpr size_t BOOT_PAGE_COUNT_OFFSET = 2;
// Boot-track data starts after the three header bytes; read_file_bytes copies the pages from here.
constexpr size_t BOOT_PAGES_OFFSET = 3;

// The most pages OS-65D's driver writes in one sector: it refuses 9 and more
// on 5.25-inch disks; an 8-inch data track's one sector has 12.
int max_sector_pages(const DiskGeometry& g) { return g.sector_pages; }

// Read-only counterpart of the writer's slot lookup, with the same unchecked track_offset
// arithmetic.
const uint8_t* slot_of(const DiskFile& disk, int track) {
    return disk.image.data() + track_offset(*disk.geometry, track);
}

// A raw image offers its whole slot. A bit stream offers only what the receiver decoded on that
// track, capped at the slot: 3000 decoded bytes in a 4096-byte slot give 3000. A track the decode
// report does not cover gets the whole slot.
size_t available_bytes(const DiskFile& disk, int track) {
    const size_t slot = disk.geometry->track_slot_size;
    if (disk.kind == DiskFileKind::image || static_cast<size_t>(track) >= disk.decoded.size()) return slot;
    return std::min(disk.decoded[static_cast<size_t>(track)].bytes, slot);
}

// "1 page" but "0 pages" and "2 pages".
std::string plural(size_t count, const char* thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// Sector after sector from where the header ended, as the driver reads past
// them: a byte other than the mark where the next would start ends the list.
void scan_sectors(const uint8_t* slot, const DiskGeometry& g, TrackScan& scan) {
    // Sector numbers must run 1, 2, 3 in order. A missing mark where the next sector would begin
    // ends the list quietly; this is the normal end of a track. Any other fault stops the scan
    // with sector_problem set and keeps the sectors found before it.
    size_t at = scan.header_offset + TRACK_HEADER_SIZE;
    for (int expected = 1;; expected++) {
        if (at >= scan.available || slot[at] != SECTOR_MARK) return;
        const std::string which = "sector " + std::to_string(expected);
        // Here the mark is present, but its number and page count would lie beyond the bytes the
        // track gave.
        if (at + SECTOR_HEADER_SIZE > scan.available) {
            scan.sector_problem = which + " is cut off by the end of the track";
            return;
        }
        SectorScan sector;
        sector.offset = at;
        sector.number = slot[at + 1];
        sector.pages = slot[at + 2];
        sector.data = at + SECTOR_HEADER_SIZE;
        if (sector.number != expected) {
            scan.sector_problem = "sector " + std::to_string(sector.number) + " where sector " +
                                  std::to_string(expected) + " belongs";
            return;
        }
        // A page count of 0 or above the geometry's sector_pages is refused before it is used to
        // find the end.
        if (sector.pages == 0 || sector.pages > max_sector_pages(g)) {
            scan.sector_problem = which + " has page count " + std::to_string(sector.pages) + " (1 to " +
                                  std::to_string(max_sector_pages(g)) + " fit a sector)";
            return;
        }
        // end is where the end mark should stand. With data at offset 10 and 8 pages, end is 10 +
        // 8 * BYTES_PER_PAGE.
        const size_t end = sector.data + static_cast<size_t>(sector.pages) * BYTES_PER_PAGE;
        if (end + SECTOR_END_SIZE > scan.available) {
            scan.sector_problem = which + " (" + plural(static_cast<size_t>(sector.pages), "page") +
                                  ") runs past the end of the track, which gave " + std::to_string(scan.available) +
                                  " bytes";
            return;
        }
        // A sector lacking its end mark is still pushed, with end_mark false, so read_directory
        // can see it. The scan then stops with a problem, which read_file_bytes refuses.
        sector.complete = true;
        sector.end_mark = slot[end] == SECTOR_END_0 && slot[end + 1] == SECTOR_END_1;
        scan.sectors.push_back(sector);
        if (!sector.end_mark) {
            scan.sector_problem = which + " has no end mark (\"GS\") after its pages: " + hex_byte(slot[end]) + " " +
                                  hex_byte(slot[end + 1]);
            return;
        }
        // The next sector's mark must follow the end mark at once; no filler bytes are skipped.
        at = end + SECTOR_END_SIZE;
    }
}

// Gives the entry's name with trailing spaces dropped.
std::string quoted_track_owner(const Os65dEntry& entry) { return display_name(entry.name); }

bool in_disk(const DiskGeometry& g, int track) { return track >= 0 && track <= g.last_track; }

// The entry's tracks when they make sense on this disk, else none.
bool entry_tracks(const DiskGeometry& g, const Os65dEntry& entry, int& first, int& last) {
    // first and last are set even when the range is refused. A bad BCD byte decodes to -1 and
    // fails the first test.
    first = entry.first_track;
    last = entry.last_track;
    return first >= 0 && last >= first && in_disk(g, last);
}

// The system itself is the file that starts on the boot track; it lays its
// tracks out as it pleases (OS-65D 3.3 leaves tracks 7 to 10 without sectors).
bool is_system_file(const Os65dEntry& entry) { return entry.first_track == 0; }

}  // namespace

// Each nibble must be a decimal digit: $27 gives 27, while $3A gives -1 because its low nibble is
// 10.
int from_bcd(uint8_t bcd) {
    const int high = bcd >> 4, low = bcd & 0x0F;
    if (high > 9 || low > 9) return -1;
    return high * 10 + low;
}

// Error counts come from the decode report when it covers the track. Track 0 is reported as boot
// without reading its bytes, because it has no track header.
TrackScan scan_track(const DiskFile& disk, int track) {
    const DiskGeometry& g = *disk.geometry;
    TrackScan scan;
    scan.track = track;
    scan.available = available_bytes(disk, track);
    if (static_cast<size_t>(track) < disk.decoded.size()) {
        scan.parity_errors = disk.decoded[static_cast<size_t>(track)].parity_errors;
        scan.framing_errors = disk.decoded[static_cast<size_t>(track)].framing_errors;
    }
    if (track == 0) {
        scan.header = TrackHeader::boot;
        return scan;
    }
    const uint8_t* slot = slot_of(disk, track);
    // The driver reads from the index until it meets "CW".
    size_t at = 0;
    while (at + 1 < scan.available && !(slot[at] == TRACK_HEADER_START_0 && slot[at + 1] == TRACK_HEADER_START_1)) at++;
    if (at + TRACK_HEADER_SIZE > scan.available) {
        scan.header = TrackHeader::missing;
        return scan;
    }
    scan.header_offset = at;
    scan.header_number = slot[at + TRACK_HEADER_NUMBER_OFFSET];
    scan.header_type = slot[at + TRACK_HEADER_SIZE - 1];
    // The header's number is BCD, so track 12 must read $12.
    if (scan.header_number != to_bcd(track)) {
        scan.header = TrackHeader::wrong_number;
        return scan;
    }
    if (scan.header_type != TRACK_HEADER_END) {
        scan.header = TrackHeader::wrong_type;
        return scan;
    }
    scan.header = TrackHeader::good;
    scan_sectors(slot, g, scan);
    return scan;
}

// The SpinLoad test comes first and rests only on disk.facts. After it, the directory track needs
// a good header and its first DIRECTORY_SECTORS sectors each one page long with an end mark, or
// nothing is read.
bool read_directory(const DiskFile& disk, Os65dDirectory& directory, std::string& why) {
    const DiskGeometry& g = *disk.geometry;
    directory = Os65dDirectory{};
    directory.track = g.directory_track;
    const std::string where = "directory track " + std::to_string(g.directory_track);
    if (disk.facts.boot.mode == BootMode::loader || disk.facts.label.is_default) {
        why = "it is a SpinLoad disk: its directory track holds a label, not files";
        return false;
    }
    const TrackScan scan = scan_track(disk, g.directory_track);
    if (scan.header != TrackHeader::good) {
        why = where + " has no track header of its own";
        return false;
    }
    for (int s = 0; s < DIRECTORY_SECTORS; s++) {
        if (scan.sectors.size() <= static_cast<size_t>(s) || scan.sectors[static_cast<size_t>(s)].pages != 1 ||
            !scan.sectors[static_cast<size_t>(s)].end_mark) {
            why = where + " has no one-page sector " + std::to_string(s + 1) + " (the directory's)";
            return false;
        }
    }
    const uint8_t* slot = slot_of(disk, g.directory_track);
    const std::string free_name(OS65D_NAME_SIZE, static_cast<char>(FREE_ENTRY_FILL));
    // Invalid BCD track bytes are kept as -1 rather than refused, so check_file_system can report
    // them. An entry is free only when its name matches the fill exactly; its track bytes are not
    // consulted.
    for (int i = 0; i < OS65D_ENTRY_COUNT; i++) {
        const SectorScan& sector = scan.sectors[static_cast<size_t>(i / ENTRIES_PER_DIRECTORY_SECTOR)];
        const uint8_t* bytes = slot + sector.data + static_cast<size_t>(i % ENTRIES_PER_DIRECTORY_SECTOR) * OS65D_ENTRY_SIZE;
        Os65dEntry entry;
        entry.index = i;
        entry.name.assign(reinterpret_cast<const char*>(bytes), OS65D_NAME_SIZE);
        entry.first_bcd = bytes[OS65D_NAME_SIZE];
        entry.last_bcd = bytes[OS65D_NAME_SIZE + 1];
        entry.first_track = from_bcd(entry.first_bcd);
        entry.last_track = from_bcd(entry.last_bcd);
        entry.free = entry.name == free_name;
        directory.entries.push_back(entry);
    }
    return true;
}

// The pointers point into directory.entries and hold only while that directory lives unchanged.
std::vector<const Os65dEntry*> files_of(const Os65dDirectory& directory) {
    std::vector<const Os65dEntry*> files;
    for (const Os65dEntry& entry : directory.entries) {
        if (!entry.free) files.push_back(&entry);
    }
    return files;
}

size_t free_entry_count(const Os65dDirectory& directory) {
    return directory.entries.size() - files_of(directory).size();
}

// The boot track and the directory track always count as used. Entries whose tracks make no sense
// on this disk free nothing and take nothing. The result ascends from 1 to last_track.
std::vector<int> free_tracks(const DiskFile& disk, const Os65dDirectory& directory) {
    const DiskGeometry& g = *disk.geometry;
    std::vector<bool> used(static_cast<size_t>(g.track_count), false);
    used[0] = true;
    used[static_cast<size_t>(directory.track)] = true;
    for (const Os65dEntry* entry : files_of(directory)) {
        int first = 0, last = 0;
        if (!entry_tracks(g, *entry, first, last)) continue;
        for (int t = first; t <= last; t++) used[static_cast<size_t>(t)] = true;
    }
    std::vector<int> tracks;
    for (int t = 1; t <= g.last_track; t++) {
        if (!used[static_cast<size_t>(t)]) tracks.push_back(t);
    }
    return tracks;
}

// Expects ascending tracks. {3, 4, 5, 9} gives "3-5, 9", and an empty list gives "none".
std::string track_runs_text(const std::vector<int>& tracks) {
    std::string text;
    for (size_t i = 0; i < tracks.size();) {
        size_t j = i;
        while (j + 1 < tracks.size() && tracks[j + 1] == tracks[j] + 1) j++;
        if (!text.empty()) text += ", ";
        text += std::to_string(tracks[i]);
        if (j > i) text += "-" + std::to_string(tracks[j]);
        i = j + 1;
    }
    return text.empty() ? "none" : text;
}

// Stored names are padded with spaces, so "AB    " shows as "AB".
std::string display_name(const std::string& stored) {
    std::string name = stored;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// "basic" becomes "BASIC " after a-z are raised to upper case and the name is padded to
// OS65D_NAME_SIZE. Empty names, names over six bytes, spaces and unprintable bytes are refused. So
// is a leading FREE_ENTRY_FILL, which read_directory would see as the start of a free name.
bool stored_name_for(const std::string& name, std::string& stored, std::string& why) {
    if (name.empty()) {
        why = "a file name needs at least one character";
        return false;
    }
    if (name.size() > OS65D_NAME_SIZE) {
        why = "'" + printable_text(name) + "' is more than six characters, the most an OS-65D name has";
        return false;
    }
    stored.clear();
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (!is_printable_ascii(byte) || c == ' ') {
            why = "'" + printable_text(name) + "' has " + character_text(byte) + ", which an OS-65D name cannot hold";
            return false;
        }
        stored += static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
    }
    if (stored[0] == FREE_ENTRY_FILL) {
        why = "'" + printable_text(name) + "' starts with '#', which marks a free directory entry";
        return false;
    }
    stored.resize(OS65D_NAME_SIZE, ' ');
    return true;
}

// The comparison is exact, padding included, so the name must come from stored_name_for. The first
// matching entry in use wins.
const Os65dEntry* find_entry(const Os65dDirectory& directory, const std::string& stored_name) {
    for (const Os65dEntry* entry : files_of(directory)) {
        if (entry->name == stored_name) return entry;
    }
    return nullptr;
}

// Entries with undecodable, reversed or off-disk ranges are reported once and kept out of holders.
// Every track from 0 to last_track is then scanned, whether in use or not.
std::vector<Os65dProblem> check_file_system(const DiskFile& disk, const Os65dDirectory& directory) {
    const DiskGeometry& g = *disk.geometry;
    std::vector<Os65dProblem> problems;
    // Who holds each track, to name them and to find two on one.
    std::map<int, std::vector<const Os65dEntry*>> holders;
    for (const Os65dEntry* entry : files_of(directory)) {
        const std::string who = "directory entry " + std::to_string(entry->index + 1) + " (" +
                                printable_text(display_name(entry->name)) + ")";
        if (entry->first_track < 0 || entry->last_track < 0) {
            problems.push_back({NO_TRACK, who + ": its tracks " + format_byte(entry->first_bcd) + "-" +
                                              format_byte(entry->last_bcd) + " are not decimal (BCD) numbers"});
            continue;
        }
        if (entry->last_track < entry->first_track) {
            problems.push_back({entry->first_track, who + ": its last track " + std::to_string(entry->last_track) +
                                                        " comes before its first " + std::to_string(entry->first_track)});
            continue;
        }
        if (!in_disk(g, entry->last_track)) {
            problems.push_back({entry->first_track, who + ": it runs to track " + std::to_string(entry->last_track) +
                                                        ", past the disk's last track " + std::to_string(g.last_track)});
            continue;
        }
        for (int t = entry->first_track; t <= entry->last_track; t++) holders[t].push_back(entry);
    }
    for (int t = 0; t <= g.last_track; t++) {
        const TrackScan scan = scan_track(disk, t);
        const auto held = holders.find(t);
        std::string owner;
        if (held != holders.end()) {
            for (const Os65dEntry* entry : held->second) {
                owner += (owner.empty() ? "" : ", ") + printable_text(quoted_track_owner(*entry));
            }
        }
        const std::string where = "track " + std::to_string(t) + (owner.empty() ? "" : " (" + owner + ")") + ": ";
        const auto add = [&](const std::string& text) { problems.push_back({t, where + text}); };
        // Decode errors are reported on every track, free ones included.
        if (scan.parity_errors || scan.framing_errors) {
            add("did not decode cleanly: " + plural(scan.parity_errors, "parity error") + ", " +
                plural(scan.framing_errors, "framing error"));
        }
        if (held != holders.end() && held->second.size() > 1) add("two files hold it");
        // A missing header matters only on the directory's track or one a file holds; a free track
        // may be unformatted. A wrong number or type is reported on any track.
        const bool in_use = held != holders.end() || t == directory.track;
        switch (scan.header) {
            case TrackHeader::boot:
                continue;
            case TrackHeader::missing:
                if (in_use) add("no track header: the track is not formatted");
                continue;
            case TrackHeader::wrong_number:
                add("the track header says track " + format_byte(scan.header_number));
                continue;
            case TrackHeader::wrong_type:
                add("the track header ends in " + format_byte(scan.header_type) + ", not $58 (\"X\")");
                continue;
            case TrackHeader::good:
                break;
        }
        if (!scan.sector_problem.empty()) add(scan.sector_problem);
        // The directory track may lie inside the system file, the one starting at track 0. Only
        // the first holder in directory order is tested.
        if (t == directory.track) {
            if (held != holders.end() && !is_system_file(*held->second.front())) add("the directory's track is in a file");
            continue;
        }
        // Only a well-formed track with no sectors and no problem reaches this test, so the fault
        // is not reported twice.
        if (held != holders.end() && scan.sectors.empty() && scan.sector_problem.empty() &&
            !is_system_file(*held->second.front())) {
            add("no sector on a track of a file");
        }
    }
    // Stable, so problems for one track keep the order they were found in.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Os65dProblem& a, const Os65dProblem& b) { return a.track < b.track; });
    return problems;
}

// On failure, bytes keeps what the earlier tracks gave. Each track adds all its scanned sectors'
// pages, so a file read back has whole pages, zero padding included.
bool read_file_bytes(const DiskFile& disk, const Os65dEntry& entry, std::vector<uint8_t>& bytes, std::string& why) {
    const DiskGeometry& g = *disk.geometry;
    bytes.clear();
    int first = 0, last = 0;
    if (!entry_tracks(g, entry, first, last)) {
        why = "its directory entry names tracks " + format_byte(entry.first_bcd) + "-" + format_byte(entry.last_bcd) +
              ", which are not tracks of this disk";
        return false;
    }
    for (int t = first; t <= last; t++) {
        const TrackScan scan = scan_track(disk, t);
        const std::string where = "track " + std::to_string(t) + ": ";
        const uint8_t* slot = slot_of(disk, t);
        if (scan.parity_errors || scan.framing_errors) {
            why = where + "did not decode cleanly (" + plural(scan.parity_errors, "parity error") + ", " +
                  plural(scan.framing_errors, "framing error") + ")";
            return false;
        }
        if (scan.header == TrackHeader::boot) {
            const size_t pages = slot[BOOT_PAGE_COUNT_OFFSET];
            // Both the page count and the bytes available past the boot header bound the copy. The
            // inner min keeps the subtraction from wrapping: with 2 bytes available, the length is
            // 0.
            const size_t length = std::min(pages * BYTES_PER_PAGE, scan.available - std::min(scan.available, BOOT_PAGES_OFFSET));
            bytes.insert(bytes.end(), slot + BOOT_PAGES_OFFSET, slot + BOOT_PAGES_OFFSET + length);
            continue;
        }
        if (scan.header != TrackHeader::good) {
            why = where + "no track header of its own";
            return false;
        }
        if (!scan.sector_problem.empty()) {
            why = where + scan.sector_problem;
            return false;
        }
        for (const SectorScan& sector : scan.sectors) {
            bytes.insert(bytes.end(), slot + sector.data, slot + sector.data + static_cast<size_t>(sector.pages) * BYTES_PER_PAGE);
        }
    }
    return true;
}
