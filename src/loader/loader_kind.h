// The boot loaders track 0 can carry, one row of facts each: its bytes and
// how many pages the boot ROM loads of them, its patch point, where its
// final jump and its error stop run once it is in page zero, and how fast
// it takes the disk's bytes. The image builder, the reader, the boot and
// the listing all read this one table.
#pragma once

#include <cstddef>
#include <cstdint>

enum class LoaderKind { standard, fast };

struct LoaderInfo {
    LoaderKind kind;
    const char* name;              // as --loader takes it: "standard", "fast"
    const uint8_t* image;
    size_t size;
    size_t exec_low_offset;        // the start address, patched per disk
    size_t exec_high_offset;
    uint16_t final_jump_address;   // the JMP to the start address
    bool has_error_stop;           // the fast loader stops on a read error
    uint16_t error_stop_address;
    uint8_t boot_pages;            // the boot header's page count: the ROM loads this much of track 0
    // The most cycles the loader spends on one byte, from one read of the
    // ACIA's data register to the next when the next byte is already there,
    // and the extra cycles at the end of each page of 256 bytes.
    uint32_t cycles_per_byte;
    uint32_t cycles_per_page;
};

const LoaderInfo& loader_info(LoaderKind kind);

// The loader --loader NAME asks for; nullptr for any other name.
const LoaderInfo* loader_named(const char* name);

extern const LoaderInfo LOADER_TABLE[2];
