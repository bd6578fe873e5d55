// The description of one image: which disk, which mode and loader, where the
// program loads and starts, the label. Nothing of the run that asked for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/geometry.h"
#include "loader/loader_kind.h"

constexpr size_t LABEL_MAX_CHARACTERS = 384;  // 64 directory entries of six

struct ImageOptions {
    DiskFormat format = DiskFormat::mini;
    // Track 0 carries the program itself, loaded and run at $2200 by the ROM
    // (SpinLoad -t, spindisk make --boot-track), instead of a loader.
    bool raw_boot_track = false;
    LoaderKind loader = LoaderKind::standard;  // which loader track 0 carries (not with raw_boot_track)
    uint16_t load_address = 0;
    bool has_exec = false;
    uint16_t exec_address = 0;   // without one, the loader jumps to the load address
    std::vector<uint8_t> label;  // one byte per character: its code's low 8 bits
};

// The 16-bit address the loader is to jump to: the exec address, else the load address.
uint16_t effective_exec_address(const ImageOptions& options);
