// The placement rules of the user's ROMs.
#include "sim/rom_set.h"

#include <algorithm>

#include "base/text.h"

namespace {

constexpr unsigned BYTES_PER_KB = 1024;
// Integer division rounds down, so RAM never reaches into the device area.
constexpr unsigned RAM_KB_CEILING = DEVICE_AREA_FIRST / BYTES_PER_KB;  // 48: RAM stops at $BFFF

// One past the last byte, kept in 32 bits so that a ROM ending at $FFFF gives $10000 rather than
// wrapping to 0.
uint32_t rom_end(const RomImage& rom) { return rom.start + static_cast<uint32_t>(rom.bytes.size()); }

std::string placed(const RomImage& rom) { return rom.label + " at " + rom_range_text(rom); }

}  // namespace

// The start that puts the last byte at $FFFF: 2048 bytes give $F800.
uint16_t rom_start_at_top(size_t size) { return static_cast<uint16_t>(ROM_SPACE_END - size); }

std::string rom_size_error(const std::string& label, size_t size) {
    // An empty string means the size passes.
    if (size >= MIN_ROM_BYTES && size <= MAX_ROM_BYTES && size % ROM_PAGE_BYTES == 0) return "";
    return label + " is " + std::to_string(size) + " bytes; a ROM is whole pages of " + std::to_string(ROM_PAGE_BYTES) +
           " bytes, from " + std::to_string(MIN_ROM_BYTES) + " to " + std::to_string(MAX_ROM_BYTES);
}

std::string rom_set_error(const std::vector<RomImage>& roms) {
    for (size_t i = 0; i < roms.size(); i++) {
        const RomImage& rom = roms[i];
        // The rules are checked in this order, so only the first one a ROM breaks is reported.
        if (rom_end(rom) > ROM_SPACE_END) {
            return rom.label + " is " + std::to_string(rom.bytes.size()) + " bytes from " + format_address(rom.start) +
                   " and runs past $FFFF";
        }
        // The ROM's half-open range against the device area's inclusive one: any shared byte
        // fails.
        if (rom.start <= DEVICE_AREA_LAST && rom_end(rom) > DEVICE_AREA_FIRST) {
            return placed(rom) + " covers the disk controller, video and keyboard at " +
                   format_address(DEVICE_AREA_FIRST) + "-" + format_address(DEVICE_AREA_LAST);
        }
        if (rom.start < BYTES_PER_KB) return placed(rom) + " leaves less than 1 KB of RAM below it";
        for (size_t j = 0; j < i; j++) {
            const RomImage& other = roms[j];
            // Two half-open ranges overlap when each starts before the other ends: $E000 for $1000
            // and $E800 for $0800 do. Comparing only with earlier ROMs reports each pair once, the
            // earlier one named first.
            if (rom.start < rom_end(other) && other.start < rom_end(rom)) {
                return placed(other) + " and " + placed(rom) + " overlap";
            }
        }
    }
    return "";
}

unsigned max_ram_kb_below(const std::vector<RomImage>& roms) {
    const RomImage* lowest = lowest_rom(roms);
    if (!lowest) return RAM_KB_CEILING;
    // A lowest ROM at $A400 gives 41 KB; one above $C000 still gives the ceiling.
    return std::min(RAM_KB_CEILING, static_cast<unsigned>(lowest->start) / BYTES_PER_KB);
}

const RomImage* lowest_rom(const std::vector<RomImage>& roms) {
    const RomImage* lowest = nullptr;
    for (const RomImage& rom : roms) {
        // On equal starts the first listed ROM is kept.
        if (!lowest || rom.start < lowest->start) lowest = &rom;
    }
    return lowest;
}

std::string rom_range_text(const RomImage& rom) { return format_range(rom.start, rom.bytes.size()); }
