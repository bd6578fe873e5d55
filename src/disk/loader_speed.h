// The slowest CPU clock at which a disk's boot loader keeps up with the
// disk, from the loader's speed in the table of loaders (loader/loader_kind.h).
#pragma once

#include <cstdint>

#include "disk/image_reader.h"
#include "loader/loader_kind.h"

// The loader on this boot track (its row of the table of loaders, speeds
// included), or nullptr when it carries none we know.
const LoaderInfo* boot_track_loader(const BootFacts& boot);

// The slowest clock, in whole Hz rounded up, at which the loader's worst
// case per byte (the page's extra spread over its 256 bytes) fits in a byte
// time of the format; 0 when the boot track carries no loader we know.
uint64_t min_cpu_hz(const BootFacts& boot, DiskFormat format);

// The standard clock of the 1 MHz machines (the Superboard II, the C1P).
constexpr uint64_t ONE_MHZ_MACHINE_HZ = 983040;
