// Track 0: the boot header the ROM reads, then the loader or the raw code.
#include "image/boot_track.h"

#include <cstring>

#include "base/units.h"
#include "loader/loader_kind.h"

// Expects track 0's slot to be zeroed and the program within max_input_raw; the boot header's
// address is stored high byte first, while the loader's patched jump operand is low byte first.
void write_boot_track(const ImageOptions& options, const DiskGeometry& geometry,
                      const ProgramBytes& program, DiskImage& image) {
    uint8_t* slot = image.slot(geometry, 0);
    slot[BOOT_HEADER_ADDRESS_HIGH] = BOOT_TRACK_ADDRESS >> 8;
    slot[BOOT_HEADER_ADDRESS_LOW] = BOOT_TRACK_ADDRESS & 0xFF;
    if (options.raw_boot_track) {
        // One page more than whole pages, even for an exact multiple:
        // 255 bytes -> 1 page, 256 -> 2, 2045 -> 8.
        slot[BOOT_HEADER_PAGE_COUNT] = static_cast<uint8_t>(program.size() / BYTES_PER_PAGE + 1);
        // An empty program's data() may be null, so memcpy is not called for it.
        if (!program.empty()) std::memcpy(slot + BOOT_CODE_OFFSET, program.data(), program.size());
        return;
    }
    const LoaderInfo& loader = loader_info(options.loader);
    slot[BOOT_HEADER_PAGE_COUNT] = loader.boot_pages;
    std::memcpy(slot + BOOT_CODE_OFFSET, loader.image, loader.size);
    const uint16_t exec = effective_exec_address(options);
    // The loader's table bytes at these offsets are overwritten with this disk's start address.
    slot[BOOT_CODE_OFFSET + loader.exec_low_offset] = exec & 0xFF;
    slot[BOOT_CODE_OFFSET + loader.exec_high_offset] = exec >> 8;
}

bool read_boot_header(const uint8_t* slot, size_t size, BootHeader& header) {
    if (size < BOOT_CODE_OFFSET) return false;
    // High byte then low: $22 $00 $02 reads as load address $2200, 2 pages.
    header.load_address = static_cast<uint16_t>(slot[BOOT_HEADER_ADDRESS_HIGH] << 8 | slot[BOOT_HEADER_ADDRESS_LOW]);
    header.page_count = slot[BOOT_HEADER_PAGE_COUNT];
    return true;
}

bool holds_loader(const uint8_t* slot, size_t size, LoaderKind kind) {
    const LoaderInfo& loader = loader_info(kind);
    // Guarantees every loader byte is in range before any is compared, which also makes
    // read_boot_header below succeed.
    if (size < BOOT_CODE_OFFSET + loader.size) return false;
    BootHeader header;
    read_boot_header(slot, size, header);
    if (header.load_address != BOOT_TRACK_ADDRESS || header.page_count != loader.boot_pages) return false;
    for (size_t k = 0; k < loader.size; k++) {
        // The start-address bytes differ per disk, so they are left out and a match holds whatever
        // the start address.
        if (k == loader.exec_low_offset || k == loader.exec_high_offset) continue;
        if (slot[BOOT_CODE_OFFSET + k] != loader.image[k]) return false;
    }
    return true;
}

bool find_loader(const uint8_t* slot, size_t size, LoaderKind& kind) {
    // Table order decides when more than one loader would match.
    for (const LoaderInfo& loader : LOADER_TABLE) {
        if (!holds_loader(slot, size, loader.kind)) continue;
        kind = loader.kind;
        return true;
    }
    return false;
}

// Does no size check: call it only after holds_loader or find_loader has matched this kind.
uint16_t loader_exec_address(const uint8_t* slot, LoaderKind kind) {
    const LoaderInfo& loader = loader_info(kind);
    return static_cast<uint16_t>(slot[BOOT_CODE_OFFSET + loader.exec_high_offset] << 8 |
                                 slot[BOOT_CODE_OFFSET + loader.exec_low_offset]);
}
