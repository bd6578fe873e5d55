// Writing OS-65D's tracks, directory entries and blank data disks.
#include "os65d/disk_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/units.h"
#include "format/signal_encoder.h"
#include "signal/serial_frame.h"

namespace {

// Sector 1 starts 259 bit times after the header's first bit on every track
// of tutorial disk 1 (125 kbit/s): the header's 44 bit times, then 215 idle
// ones (1720 us) while the driver, having read the header, waits before it
// turns the write current on and writes the mark.
constexpr double SECTOR_GAP_US = 215 * 8.0;

// The name every free entry carries: OS65D_NAME_SIZE copies of FREE_ENTRY_FILL. read_directory
// marks an entry free only when its name equals this string exactly, so remove_file and
// blank_data_disk write it whole.
const std::string FREE_NAME(OS65D_NAME_SIZE, static_cast<char>(FREE_ENTRY_FILL));

// The slot is found only from the geometry's track_offset, with no check against the image's size,
// so callers pass tracks from 0 to the disk's last track.
uint8_t* slot_of(DiskFile& disk, int track) { return disk.image.data() + track_offset(*disk.geometry, track); }

// A rewritten track of a bit stream holds its whole slot now, cleanly: what
// the receiver heard there before no longer applies.
void mark_rewritten(DiskFile& disk, int track) {
    // Only tracks the decode report covers are touched. Setting bytes to the full slot and both
    // error counts to 0 makes available_bytes and scan_track read the new track whole and free of
    // parity and framing errors.
    if (static_cast<size_t>(track) < disk.decoded.size()) {
        disk.decoded[static_cast<size_t>(track)] = TrackDecodeReport{disk.geometry->track_slot_size, 0, 0};
    }
}

// The header and one sector of the file's bytes; the rest of the slot zero.
void write_file_track(const DiskGeometry& g, uint8_t* slot, int track, const uint8_t* pages) {
    // Zeroing first clears whatever the slot held before, including everything past the sector's
    // end mark.
    std::memset(slot, 0, g.track_slot_size);
    write_track_header(slot, track);
    uint8_t* sector = slot + TRACK_HEADER_SIZE;
    // The sector header: the mark, sector number 1 (scan_sectors expects numbering from 1), then
    // the page count that scan_sectors checks against the geometry.
    sector[0] = SECTOR_MARK;
    sector[1] = 1;
    sector[2] = static_cast<uint8_t>(g.sector_pages);
    const size_t bytes = file_track_bytes(g);
    // The data fills the sector's whole page count, followed at once by the two end-mark bytes.
    // With 8 pages that is 8 * BYTES_PER_PAGE data bytes, and the end mark sits right after them.
    // The header, the sector and the mark must all fit in track_slot_size.
    std::memcpy(sector + SECTOR_HEADER_SIZE, pages, bytes);
    sector[SECTOR_HEADER_SIZE + bytes] = SECTOR_END_0;
    sector[SECTOR_HEADER_SIZE + bytes + 1] = SECTOR_END_1;
}

// Where entry i's eight bytes stand in the directory track's slot.
uint8_t* entry_bytes(DiskFile& disk, const TrackScan& scan, int index) {
    // Entries fill one sector after another. With 64 entries in two one-page sectors of eight-byte
    // entries, each sector holds 32. Entry 40 therefore lands in the second sector at byte (40 %
    // 32) * 8 = 64 of its data. scan.sectors must already hold that sector, which read_directory
    // checked before any caller gets here.
    const SectorScan& sector = scan.sectors[static_cast<size_t>(index / ENTRIES_PER_DIRECTORY_SECTOR)];
    return slot_of(disk, scan.track) + sector.data +
           static_cast<size_t>(index % ENTRIES_PER_DIRECTORY_SECTOR) * OS65D_ENTRY_SIZE;
}

// Exactly OS65D_NAME_SIZE bytes are copied, so name must be at least that long; stored_name_for
// pads names to that size. The track numbers are stored in BCD, the form from_bcd decodes when
// reading.
void write_entry(uint8_t* at, const std::string& name, int first, int last) {
    std::memcpy(at, name.data(), OS65D_NAME_SIZE);
    at[OS65D_NAME_SIZE] = to_bcd(first);
    at[OS65D_NAME_SIZE + 1] = to_bcd(last);
}

// The first run of free tracks long enough, or false.
bool find_run(const std::vector<bool>& is_free, int count, int& first) {
    // The search starts at track 1, so the boot track is never chosen. run counts the consecutive
    // free tracks ending at t. Example: with tracks 3, 4 and 5 free and count 2, run reaches 2 at
    // t = 4, giving first = 3.
    int run = 0;
    for (int t = 1; t < static_cast<int>(is_free.size()); t++) {
        run = is_free[static_cast<size_t>(t)] ? run + 1 : 0;
        if (run == count) {
            first = t - count + 1;
            return true;
        }
    }
    return false;
}

// Frames from bit time `at` on, each bit over as many samples as the
// signal's rate gives it (an HFE file may sample faster than the line).
void put_frames(std::vector<uint8_t>& samples, double samples_per_bit, size_t at, const uint8_t* bytes, size_t count) {
    // Each byte becomes SERIAL_FRAME_BITS line bits. Bit n covers samples round(n * spb) up to
    // round((n + 1) * spb), so neighbouring bits share an edge with no gap or overlap. With spb 2,
    // bit 5 fills samples 10 and 11. Samples past the track's end are dropped.
    uint8_t frame[SERIAL_FRAME_BITS];
    for (size_t i = 0; i < count; i++) {
        encode_serial_frame(bytes[i], frame);
        for (size_t b = 0; b < SERIAL_FRAME_BITS; b++) {
            const size_t bit = at + i * SERIAL_FRAME_BITS + b;
            const size_t from = static_cast<size_t>(std::llround(static_cast<double>(bit) * samples_per_bit));
            const size_t to = static_cast<size_t>(std::llround(static_cast<double>(bit + 1) * samples_per_bit));
            for (size_t s = from; s < to && s < samples.size(); s++) samples[s] = frame[b];
        }
    }
}

}  // namespace

// One sector per file track, so the track holds its page count in bytes. For example, 8 pages give
// 8 * BYTES_PER_PAGE.
size_t file_track_bytes(const DiskGeometry& g) { return static_cast<size_t>(g.sector_pages) * BYTES_PER_PAGE; }

// Every check and refusal happens before the first write to the image, so a refused put leaves the
// slots untouched. The data tracks are written first and the directory entry last.
bool put_file(DiskFile& disk, const PutRequest& request, PutResult& result, std::string& error) {
    const DiskGeometry& g = *disk.geometry;
    Os65dDirectory directory;
    std::string why;
    if (!read_directory(disk, directory, why)) {
        error = "no OS-65D directory: " + why;
        return false;
    }
    // Any problem at all refuses the put. The one named comes first in check_file_system's order,
    // which is sorted by track.
    const std::vector<Os65dProblem> problems = check_file_system(disk, directory);
    if (!problems.empty()) {
        error = "the disk's file system is damaged (" + problems.front().text + "; 'spindisk dir --check' lists " +
                std::to_string(problems.size()) + (problems.size() == 1 ? " problem)" : " problems)");
        return false;
    }
    // find_entry matches only entries in use, so a free entry never counts as an existing file.
    const Os65dEntry* existing = find_entry(directory, request.stored_name);
    if (existing && !request.replace) {
        error = "'" + display_name(request.stored_name) + "' is on the disk already, tracks " +
                std::to_string(existing->first_track) + "-" + std::to_string(existing->last_track) +
                " (use --force to replace it)";
        return false;
    }
    const size_t track_bytes = file_track_bytes(g);
    // This is a ceiling division. With 2048 bytes per track, 2049 bytes need 2 tracks, and 0 bytes
    // need 0.
    const int needed = static_cast<int>((request.bytes.size() + track_bytes - 1) / track_bytes);
    if (needed == 0) {
        error = "the file is empty";
        return false;
    }
    // A replacement keeps its old directory slot. Otherwise the free entry with the lowest index
    // is used.
    int entry = -1;
    if (existing) {
        entry = existing->index;
    } else {
        for (const Os65dEntry& e : directory.entries) {
            if (e.free) {
                entry = e.index;
                break;
            }
        }
    }
    if (entry < 0) {
        error = "the directory is full: all " + std::to_string(OS65D_ENTRY_COUNT) + " entries are in use";
        return false;
    }
    // The tracks a replaced file leaves are free for the new one.
    std::vector<bool> is_free(static_cast<size_t>(g.track_count), false);
    // free_tracks gives only tracks 1 to last_track. The test on t keeps the boot track and the
    // directory track from being freed by an entry whose range covers them.
    for (const int t : free_tracks(disk, directory)) is_free[static_cast<size_t>(t)] = true;
    if (existing) {
        for (int t = existing->first_track; t <= existing->last_track; t++) {
            if (t > 0 && t != directory.track) is_free[static_cast<size_t>(t)] = true;
        }
    }
    int first = request.first_track;
    int last = request.last_track;
    // A first_track of 0 asks for automatic placement; the request's last_track is then ignored
    // and the run is exactly as long as needed.
    if (first == 0) {
        if (!find_run(is_free, needed, first)) {
            const size_t free_count = static_cast<size_t>(std::count(is_free.begin(), is_free.end(), true));
            error = "the file needs " + std::to_string(needed) + (needed == 1 ? " track" : " tracks") +
                    " in a row; the disk has no such run of free tracks (" + std::to_string(free_count) +
                    " free in all)";
            return false;
        }
        last = first + needed - 1;
    } else {
        // An explicit range may be longer than the file. The spare tracks are still written,
        // filled with zeros, because pages is sized to the whole range.
        if (first < 1 || last < first || last > g.last_track) {
            error = "tracks " + std::to_string(first) + "-" + std::to_string(last) + " are not tracks 1 to " +
                    std::to_string(g.last_track) + " of this disk";
            return false;
        }
        if (last - first + 1 < needed) {
            error = "the file needs " + std::to_string(needed) + " tracks; " + std::to_string(first) + "-" +
                    std::to_string(last) + " are " + std::to_string(last - first + 1);
            return false;
        }
        for (int t = first; t <= last; t++) {
            // The directory track is never marked free, so naming it here always fails; the
            // message says why.
            if (!is_free[static_cast<size_t>(t)]) {
                error = "track " + std::to_string(t) + " is not free" +
                        (t == directory.track ? std::string(" (it holds the directory)") : std::string(""));
                return false;
            }
        }
    }
    // The directory track is scanned before the data tracks are written. No file track can be the
    // directory track, so the sector offsets entry_bytes needs stay valid.
    const TrackScan directory_scan = scan_track(disk, directory.track);
    // Sized to the whole range and zero-filled, so the last track's tail and any spare tracks hold
    // zeros. request.bytes is no longer than the range, because needed was checked against it.
    std::vector<uint8_t> pages(static_cast<size_t>(last - first + 1) * track_bytes, 0);
    std::copy(request.bytes.begin(), request.bytes.end(), pages.begin());
    result = PutResult{};
    for (int t = first; t <= last; t++) {
        write_file_track(g, slot_of(disk, t), t, pages.data() + static_cast<size_t>(t - first) * track_bytes);
        mark_rewritten(disk, t);
        result.changed_tracks.push_back(t);
    }
    write_entry(entry_bytes(disk, directory_scan, entry), request.stored_name, first, last);
    result.changed_tracks.push_back(directory.track);
    // The file's tracks arrive ascending and the directory track last. Sorting puts that one in
    // its place; it cannot repeat a file track.
    std::sort(result.changed_tracks.begin(), result.changed_tracks.end());
    result.first_track = first;
    result.last_track = last;
    result.entry = entry;
    result.replaced = existing != nullptr;
    return true;
}

// Only the directory entry changes: its name becomes FREE_NAME and both BCD track bytes become 0.
// The data tracks keep their bytes. No health check is made, only a lookup of the name among
// entries in use.
int remove_file(DiskFile& disk, const std::string& stored_name, std::string& error) {
    Os65dDirectory directory;
    std::string why;
    if (!read_directory(disk, directory, why)) {
        error = "no OS-65D directory: " + why;
        return -1;
    }
    const Os65dEntry* entry = find_entry(directory, stored_name);
    if (!entry) {
        error = "no file '" + display_name(stored_name) + "' on the disk";
        return -1;
    }
    const TrackScan scan = scan_track(disk, directory.track);
    uint8_t* at = entry_bytes(disk, scan, entry->index);
    std::memcpy(at, FREE_NAME.data(), OS65D_NAME_SIZE);
    at[OS65D_NAME_SIZE] = 0;
    at[OS65D_NAME_SIZE + 1] = 0;
    return entry->index;
}

// The image starts all zero, so track 0 stays blank and every free entry's track bytes are 0.
std::vector<uint8_t> blank_data_disk(const DiskGeometry& g) {
    std::vector<uint8_t> image(g.image_size, 0);
    for (int t = 1; t <= g.last_track; t++) write_track_header(image.data() + track_offset(g, t), t);
    uint8_t* at = image.data() + track_offset(g, g.directory_track) + TRACK_HEADER_SIZE;
    // The directory's sectors are laid back to back after the track header, as scan_sectors
    // expects: each is a mark, a number from 1, a page count of 1, the entries and then the end
    // mark. The entries of a sector must fill exactly one page, or read_directory would not find
    // the end mark after the page.
    for (int s = 1; s <= DIRECTORY_SECTORS; s++) {
        at[0] = SECTOR_MARK;
        at[1] = static_cast<uint8_t>(s);
        at[2] = 1;
        at += SECTOR_HEADER_SIZE;
        for (int e = 0; e < ENTRIES_PER_DIRECTORY_SECTOR; e++, at += OS65D_ENTRY_SIZE) {
            std::memcpy(at, FREE_NAME.data(), OS65D_NAME_SIZE);
        }
        at[0] = SECTOR_END_0;
        at[1] = SECTOR_END_1;
        at += SECTOR_END_SIZE;
    }
    return image;
}

void lay_out_changed_tracks(DiskFile& disk, const std::vector<int>& changed_tracks) {
    const SignalTiming timing = default_signal_timing(disk.geometry->format);
    // This is the signal's samples per line bit. A signal at twice the format's bit rate gives 2,
    // so each bit spans two samples.
    const double samples_per_bit = disk.signal.bit_rate / timing.bit_rate;
    const double bits_per_us = timing.bit_rate / MICROSECONDS_PER_SECOND;
    const size_t lead_in = static_cast<size_t>(std::llround(timing.lead_in_us * bits_per_us));
    // The gap is converted from microseconds to bit times. At 125 kbit/s, bits_per_us is 0.125, so
    // 1720 us gives 215 bits.
    const size_t gap = static_cast<size_t>(std::llround(SECTOR_GAP_US * bits_per_us));
    for (const int t : changed_tracks) {
        // Track 0 and any track the signal lacks are skipped, so the boot track is never laid out
        // again.
        if (t <= 0 || static_cast<size_t>(t) >= disk.signal.tracks.size()) continue;
        std::vector<uint8_t>& samples = disk.signal.tracks[static_cast<size_t>(t)].bits;
        // The whole track returns to the idle line level first, so nothing of its old recording
        // survives between or after the frames.
        std::fill(samples.begin(), samples.end(), LINE_MARK);
        const TrackScan scan = scan_track(disk, t);
        // An unformatted track stays idle throughout.
        if (scan.header == TrackHeader::missing) continue;
        const uint8_t* slot = disk.image.data() + track_offset(*disk.geometry, t);
        // header_offset skips any bytes before the "CW" start, so the header's frames begin
        // exactly at the lead-in.
        put_frames(samples, samples_per_bit, lead_in, slot + scan.header_offset, TRACK_HEADER_SIZE);
        size_t at = lead_in + TRACK_HEADER_SIZE * SERIAL_FRAME_BITS;
        for (const SectorScan& sector : scan.sectors) {
            at += gap;
            // A sector's length on the line is its header, its pages and its end mark. Each sector
            // starts one gap after the previous one ends, at SERIAL_FRAME_BITS bit times per byte.
            const size_t length = SECTOR_HEADER_SIZE + static_cast<size_t>(sector.pages) * BYTES_PER_PAGE + SECTOR_END_SIZE;
            put_frames(samples, samples_per_bit, at, slot + sector.offset, length);
            at += length * SERIAL_FRAME_BITS;
        }
    }
}
