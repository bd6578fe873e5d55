// ROMs of the user's own on the test bench: where each one sits, and the
// rules a set of them keeps (whole pages, inside the address space, clear
// of the devices, of each other and of a useful RAM below them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RomImage {
    std::string name;   // the file as the user gave it, for JSON
    std::string label;  // how messages and reports name it, quoted: 'basic.rom'
    uint16_t start = 0;
    std::vector<uint8_t> bytes;
};

// A ROM is whole pages, from one page to 16 KB (the largest OSI ROM set
// in one piece, BASIC and monitor together, is 10 KB).
constexpr size_t ROM_PAGE_BYTES = 256;
constexpr size_t MIN_ROM_BYTES = ROM_PAGE_BYTES;
constexpr size_t MAX_ROM_BYTES = 16384;
// The disk controller ($C000), the video ($D000) and the keyboard ($DF00):
// no ROM may hide them.
constexpr uint16_t DEVICE_AREA_FIRST = 0xC000;
constexpr uint16_t DEVICE_AREA_LAST = 0xDFFF;
constexpr uint32_t ROM_SPACE_END = 0x10000;  // one past $FFFF

// Where a ROM of `size` bytes (MIN_ROM_BYTES to MAX_ROM_BYTES) starts when
// no address is given: it ends at $FFFF, where the CPU finds its vectors.
uint16_t rom_start_at_top(size_t size);

// Empty when the size is whole pages from MIN_ROM_BYTES to MAX_ROM_BYTES;
// otherwise the sentence that says why not.
std::string rom_size_error(const std::string& label, size_t size);

// Empty when the set can be mapped; otherwise a sentence naming the ROM
// and the range at fault: one that runs past $FFFF, covers $C000-$DFFF,
// overlaps another or leaves less than 1 KB of RAM below it.
std::string rom_set_error(const std::vector<RomImage>& roms);

// The RAM that fits below the lowest ROM, in whole KB (at most 48: the
// controller sits at $C000); 48 with no ROMs.
unsigned max_ram_kb_below(const std::vector<RomImage>& roms);

// The ROM with the lowest start, or nullptr when there are none.
const RomImage* lowest_rom(const std::vector<RomImage>& roms);

// "$A000-$BFFF": the addresses the ROM takes.
std::string rom_range_text(const RomImage& rom);
