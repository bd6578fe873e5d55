// Units of time and the 6502's address space: plain figures every part of
// the toolkit writes the same way.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr double MILLISECONDS_PER_SECOND = 1000.0;
constexpr double MICROSECONDS_PER_SECOND = 1e6;

// 64 KB: every address a 6502 can put on its bus.
constexpr size_t ADDRESS_SPACE = 0x10000;

// A 6502 page: what the high byte of an address counts. (Not PAGE_SIZE,
// which a C library's <limits.h> may define as a macro.)
constexpr size_t BYTES_PER_PAGE = 256;

// Where an OSI boot ROM loads track 0 (the boot header names it; SpinLoad
// writes this) and where it starts it; the loaders' relocation stubs work
// only here.
constexpr uint16_t BOOT_TRACK_ADDRESS = 0x2200;
