// The user's ROMs in the machine's map: each at its own addresses, RAM
// below the lowest, the empty bus between; and the placement rules.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/machine.h"
#include "sim/rom_set.h"

namespace {

DiskSignal idle_disk() {
    DiskSignal disk{DiskFormat::mini, 125000, {}};
    disk.tracks.resize(40);
    for (TrackSignal& track : disk.tracks) track.bits.assign(25000, LINE_MARK);
    return disk;
}

RomImage rom(const char* label, uint16_t start, size_t size, uint8_t fill) {
    return RomImage{label, std::string("'") + label + "'", start, std::vector<uint8_t>(size, fill)};
}

// A 1 KB ROM at $FC00 ends at $FFFF, so its bytes $3FC-$3FD sit at $FFFC-$FFFD, the reset vector.
// Low byte first: $00 then $FC give $FC00, which is where the CPU must start after power-on.
TEST(RomSet, TwoRomsAnswerAtTheirOwnAddresses) {
    // A "BASIC" of 8 KB at $A000 and a 1 KB monitor at the top, whose reset
    // vector leads to $FC00.
    std::vector<RomImage> roms = {rom("basic", 0xA000, 0x2000, 0xBA), rom("monitor", 0xFC00, 0x400, 0x4D)};
    roms[1].bytes[0x3FC] = 0x00;
    roms[1].bytes[0x3FD] = 0xFC;
    DiskSignal disk = idle_disk();
    auto m = std::make_unique<Machine>();
    machine_power_on(*m, disk, MachineSettings{983040, 5500.0, 0}, roms);
    EXPECT_EQ(m->cpu.pc, 0xFC00);
    // RAM is cut off just below the lowest ROM's start. Here that is BASIC at $A000, so RAM ends
    // at $9FFF.
    EXPECT_EQ(m->ram_end, 0x9FFF) << "RAM ends below the lowest ROM";
    struct Case {
        uint16_t address;
        uint8_t read;  // after writing $5A
    } cases[] = {
        {0x9FFF, 0x5A},  // the last byte of RAM
        {0xA000, 0xBA}, {0xBFFF, 0xBA},  // BASIC, which a store does not change
        {0xE000, 0xFF}, {0xFBFF, 0xFF},  // nothing answers between the two
        {0xFC00, 0x4D}, {0xFFFB, 0x4D},  // the monitor
    };
    // Each address is written with $5A and then read back. RAM returns $5A, a ROM keeps its fill
    // byte, and an address nothing answers reads $FF.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        m->write(c.address, 0x5A, 0);
        EXPECT_EQ(m->read(c.address, 0), c.read);
    }
}

TEST(RomSet, PlacementAndTheRamBelow) {
    // A ROM at the top starts at $10000 minus its size. 256 bytes gives $FF00, and 16384 gives
    // $C000.
    EXPECT_EQ(rom_start_at_top(256), 0xFF00);
    EXPECT_EQ(rom_start_at_top(16384), 0xC000);
    // With no ROMs, RAM can reach 48 KB, which is $C000 bytes, up to the device range. A ROM above
    // that range takes none of it. BASIC at $A000 leaves 40 KB. A ROM at $8100 (33024 bytes)
    // leaves 32.25 KB, rounded down to 32.
    EXPECT_EQ(max_ram_kb_below({}), 48u);
    EXPECT_EQ(max_ram_kb_below({rom("m", 0xF800, 0x800, 0)}), 48u);
    EXPECT_EQ(max_ram_kb_below({rom("m", 0xF800, 0x800, 0), rom("b", 0xA000, 0x2000, 0)}), 40u);
    EXPECT_EQ(max_ram_kb_below({rom("odd", 0x8100, 0x100, 0)}), 32u) << "whole KB below $8100";
    EXPECT_EQ(rom_range_text(rom("b", 0xA000, 0x2000, 0)), "$A000-$BFFF");
}

// An empty error string means rom_set_error accepts the set. Otherwise the string must match the
// whole message, naming each ROM by its quoted label.
TEST(RomSet, Refusals) {
    struct Case {
        const char* name;
        std::vector<RomImage> roms;
        const char* error;
    } cases[] = {
        {"one at the top", {rom("m", 0xFC00, 0x400, 0)}, ""},
        {"BASIC and a monitor", {rom("b", 0xA000, 0x2000, 0), rom("m", 0xF800, 0x800, 0)}, ""},
        {"just below the devices", {rom("x", 0xBF00, 0x100, 0)}, ""},
        {"just above the keyboard", {rom("x", 0xE000, 0x100, 0)}, ""},
        {"past $FFFF", {rom("m", 0xFF00, 0x400, 0)}, "'m' is 1024 bytes from $FF00 and runs past $FFFF"},
        {"over the controller", {rom("b", 0xB000, 0x2000, 0)},
         "'b' at $B000-$CFFF covers the disk controller, video and keyboard at $C000-$DFFF"},
        {"over the keyboard", {rom("k", 0xDF00, 0x100, 0)},
         "'k' at $DF00-$DFFF covers the disk controller, video and keyboard at $C000-$DFFF"},
        {"overlapping", {rom("a", 0xF800, 0x800, 0), rom("b", 0xFC00, 0x400, 0)},
         "'a' at $F800-$FFFF and 'b' at $FC00-$FFFF overlap"},
        {"one inside another", {rom("a", 0x8000, 0x1000, 0), rom("b", 0x8400, 0x100, 0)},
         "'a' at $8000-$8FFF and 'b' at $8400-$84FF overlap"},
        {"touching is fine", {rom("a", 0x8000, 0x1000, 0), rom("b", 0x9000, 0x100, 0)}, ""},
        {"no RAM left", {rom("z", 0x0200, 0x100, 0)}, "'z' at $0200-$02FF leaves less than 1 KB of RAM below it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rom_set_error(c.roms), c.error);
    }
    // Accepted sizes are whole 256-byte pages from 1 to 64 pages. 768 is 3 pages. 3000 is not a
    // multiple of 256, 16640 is 65 pages, and 0 and 255 fall below one page.
    struct SizeCase {
        size_t size;
        bool fits;
    } sizes[] = {{256, true}, {768, true}, {16384, true}, {0, false}, {255, false}, {3000, false}, {16640, false}};
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.size);
        const std::string error = rom_size_error("'r'", c.size);
        EXPECT_EQ(error.empty(), c.fits) << error;
        if (!c.fits) {
            // Every refused size gets the same message, with the label and the size in decimal.
            EXPECT_EQ(error, "'r' is " + std::to_string(c.size) +
                                 " bytes; a ROM is whole pages of 256 bytes, from 256 to 16384");
        }
    }
}

}  // namespace
