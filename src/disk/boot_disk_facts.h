// Recognises a disk before it is booted, from its signal: SpinLoad's loader
// or not, the start address, the first load address; and boots it.
#pragma once

#include <cstdint>

#include "signal/disk_signal.h"
#include "sim/boot_run.h"



BootDiskFacts examine_boot_disk(const DiskSignal& disk);

// A boot header that asks for no pages (a blank track 0 among them): the
// ROM jumps to $2200 with nothing loaded there, so there is no program.
bool boot_track_has_no_code(const BootDiskFacts& facts);

// Recognises the disk, then boots it on the simulated machine; a boot track
// with no code is a failed boot (no_program) with no run-on.
BootReport simulate_boot(const DiskSignal& disk, const BootSettings& settings);
