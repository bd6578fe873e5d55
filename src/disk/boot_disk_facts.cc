// Reading the boot track and the first data track's load header.
#include "disk/boot_disk_facts.h"

#include <algorithm>
#include <vector>

#include "base/units.h"
#include "image/boot_track.h"
#include "image/data_tracks.h"
#include "loader/loader_kind.h"
#include "format/signal_decoder.h"

namespace {

// Joins two bytes into a 16-bit address: high $03 and low $00 give $0300.
uint16_t word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

}  // namespace

BootDiskFacts examine_boot_disk(const DiskSignal& disk) {
    BootDiskFacts facts;
    // Kept when no loader is found, so a disk without one still reports a start address.
    facts.start_address = BOOT_TRACK_ADDRESS;  // our ROM always jumps there
    // With no tracks every other fact keeps its default: no loader and no load address.
    if (disk.tracks.empty()) return facts;
    const std::vector<uint8_t> track0 = decode_track_bytes(disk.tracks[0]);
    BootHeader header;
    // Without a readable header, the boot address, page count and load address stay unset.
    if (read_boot_header(track0.data(), track0.size(), header)) {
        facts.boot_address = header.load_address;
        facts.boot_pages = header.page_count;
        facts.has_load_address = true;
        facts.load_address = facts.boot_address;
        // Set only when the header was read; all zeros means track 0 holds nothing at all.
        facts.boot_track_blank = std::all_of(track0.begin(), track0.end(), [](uint8_t byte) { return byte == 0; });
    }
    LoaderKind kind = LoaderKind::standard;
    facts.loader = find_loader(track0.data(), track0.size(), kind);
    if (!facts.loader) return facts;
    const LoaderInfo& loader = loader_info(kind);
    facts.final_jump_address = loader.final_jump_address;
    facts.fast_loader = kind == LoaderKind::fast;
    facts.has_error_stop = loader.has_error_stop;
    facts.error_stop_address = loader.error_stop_address;
    facts.start_address = loader_exec_address(track0.data(), kind);
    // With a loader, the load address comes from track 1's data header, not the boot header, so it
    // is cleared until track 1 is read.
    facts.has_load_address = false;
    if (disk.tracks.size() < 2) return facts;
    const std::vector<uint8_t> track1 = decode_track_bytes(disk.tracks[1]);
    // Track 1 must reach the low byte's offset before the address is read from it.
    if (track1.size() > DATA_ADDRESS_LOW_OFFSET) {
        facts.has_load_address = true;
        facts.load_address = word(track1[DATA_ADDRESS_HIGH_OFFSET], track1[DATA_ADDRESS_LOW_OFFSET]);
    }
    return facts;
}

bool boot_track_has_no_code(const BootDiskFacts& facts) {
    return !facts.loader && facts.has_load_address && facts.boot_pages == 0;
}

BootReport simulate_boot(const DiskSignal& disk, const BootSettings& settings) {
    const BootDiskFacts facts = examine_boot_disk(disk);
    if (!boot_track_has_no_code(facts)) return run_boot(disk, facts, settings);
    // The ROM loads nothing and jumps to $2200 all the same: no program ran,
    // so nothing runs on and the boot fails where the jump was.
    BootSettings boot_only = settings;
    // A zero run time and an empty script stop the boot at the jump, so nothing runs on.
    boot_only.run_ms = 0;
    boot_only.bench.script.clear();
    BootReport report = run_boot(disk, facts, boot_only);
    if (report.outcome == BootOutcome::started) report.outcome = BootOutcome::no_program;
    // The caller's settings are put back, along with one empty result per requested script step,
    // so the report matches what was asked for.
    report.settings = settings;
    report.script.assign(settings.bench.script.size(), StepResult{});
    return report;
}
