// --machine NAME and --ram KB, read the same way by boot and make: which of
// the machines a disk is booted on, and how much RAM it has.
#pragma once

#include <string>

#include "signal/disk_signal.h"
#include "sim/machine_profile.h"
#include "spindisk/arguments.h"

struct MachineChoice {
    const MachineProfile* machine = nullptr;  // nullptr: the disk's own default
    unsigned ram_kb = MAX_RAM_KB;
};

// The option specs the two options take, for a command's table.
extern const OptionSpec MACHINE_OPTION_SPECS[2];

// Reads --machine and --ram when given; false with a sentence for a usage
// error otherwise ("--machine wants c1p, c1p-2mhz, c4p or c3, not 'x'").
bool parse_machine_choice(const ParsedArguments& parsed, MachineChoice& choice, std::string& error);

// A named machine's drives must take the disk: false with "--machine c3
// takes 8-inch disks, and DISK is 5.25-inch" otherwise (DISK as given).
bool check_machine_takes_disk(const MachineChoice& choice, DiskFormat format, const std::string& disk,
                              std::string& error);
