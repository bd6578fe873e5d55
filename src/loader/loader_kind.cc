// The table of boot loaders, one row per LoaderKind.
#include "loader/loader_kind.h"

#include <cstring>

#include "loader/boot_loader.h"
#include "loader/fast_loader.h"

namespace {

// Both loaders fit in the two pages the ROM loads: 3 header bytes and up
// to 509 of code.
constexpr uint8_t LOADER_BOOT_PAGES = 2;

// The speeds, counted from the code. SpinLoad's loader, byte by byte
// (addresses in page zero):
//   $6B JSR READ 6; $94 LDA $C000 4, BPL 2 (no index); $99 LDA $C010 4,
//   LSR A 2, BCC 2 (a byte is there); $9F LDA $C011 4, RTS 6;
//   $6E BCC 2; $70 STA ($FD),Y 6; $72 CMP ($FD),Y 5, 6 across a page;
//   $74 BEQ 3; $79 INY 2; $7A BNE 3
// is 52 cycles at worst. When Y wraps the BNE falls through (1 fewer) to
// INC $FE 5, DEC $FF 5 and BNE 3: 12 more per page.
constexpr uint32_t STANDARD_CYCLES_PER_BYTE = 52;
constexpr uint32_t STANDARD_CYCLES_PER_PAGE = 12;
// The fast loader's data loop takes 27 cycles a byte and 36 at a page end,
// but its sector search and load header take up to 38 from one byte to the
// next (its source has the table), several of them in a row: 38 a byte is
// its worst case, page ends included.

}  // namespace

const LoaderInfo LOADER_TABLE[2] = {
    {LoaderKind::standard, "standard", BOOT_LOADER_IMAGE.data(), BOOT_LOADER_SIZE, LOADER_EXEC_LOW_OFFSET,
     LOADER_EXEC_HIGH_OFFSET, LOADER_FINAL_JUMP_OFFSET - LOADER_BODY_OFFSET, false, 0, LOADER_BOOT_PAGES,
     STANDARD_CYCLES_PER_BYTE, STANDARD_CYCLES_PER_PAGE},
    {LoaderKind::fast, "fast", FAST_LOADER_IMAGE.data(), FAST_LOADER_SIZE, FAST_LOADER_EXEC_LOW_OFFSET,
     FAST_LOADER_EXEC_HIGH_OFFSET, FAST_LOADER_FINAL_JUMP_ADDRESS, true, FAST_LOADER_ERROR_STOP_ADDRESS,
     LOADER_BOOT_PAGES, FAST_LOADER_MAX_CYCLES_PER_BYTE, 0},
};

const LoaderInfo& loader_info(LoaderKind kind) {
    for (const LoaderInfo& info : LOADER_TABLE) {
        if (info.kind == kind) return info;
    }
    return LOADER_TABLE[0];  // unreachable: the table names every kind
}

const LoaderInfo* loader_named(const char* name) {
    for (const LoaderInfo& info : LOADER_TABLE) {
        if (std::strcmp(info.name, name) == 0) return &info;
    }
    return nullptr;
}
