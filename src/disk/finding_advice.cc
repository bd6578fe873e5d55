// The cause and the fix behind the image reader's findings about where a
// program lies.
#include "disk/finding_advice.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"
#include "loader/boot_loader.h"

namespace {

constexpr uint16_t STACK_PAGE = 0x0100;       // the 6502's stack, $0100-$01FF
constexpr uint16_t FIRST_FREE_PAGE = 0x0200;  // above all the loader keeps while it loads
constexpr uint16_t IO_AREA_START = 0xC000;    // device registers and ROMs on the OSI machines
constexpr uint64_t ADDRESS_SPACE = 0x10000;

// "build it for $0200 or above, e.g. cl65 --start-addr 0x0200"
std::string build_above_loader() {
    // Eight bytes hold "0x0200" and its terminating null.
    char start[8];
    std::snprintf(start, sizeof start, "0x%04X", FIRST_FREE_PAGE);
    return "build it for " + format_address(FIRST_FREE_PAGE) + " or above, e.g. cl65 --start-addr " + start;
}

// True when any of the reader's warnings carries this code, whichever track it names.
bool has_finding(const ImageFacts& facts, WarningCode code) {
    return std::any_of(facts.warnings.begin(), facts.warnings.end(),
                       [code](const ImageWarning& warning) { return warning.code == code; });
}

// "the program's $0100-$0A0F": its bytes as the data tracks give them.
std::string program_text(const ImageFacts& facts) {
    // The size is clamped to 1..65536, so the range shows at least one byte and never more than
    // the whole address space; a size of 0 shows as one byte.
    const uint64_t size = std::min<uint64_t>(std::max<uint64_t>(facts.program.size, 1), ADDRESS_SPACE);
    return "the program's " + format_range(facts.program.load_address, static_cast<size_t>(size));
}

std::string loader_memory_advice(const ImageFacts& facts) {
    // A program loaded below $0100 also covers page zero, so the text names both areas; from $0100
    // up, only the stack is named.
    const std::string areas = facts.program.load_address < STACK_PAGE
                                  ? "$0000-$00FF is page zero, $0100-$01FF the 6502 stack"
                                  : "$0100-$01FF is the 6502 stack";
    return program_text(facts) + " overlaps the memory the loader uses while it loads (" + areas + "): " +
           build_above_loader();
}

std::string finish_patch_advice(const ImageFacts& facts) {
    return program_text(facts) + " covers " + format_address(LOADER_FINISH_PATCH_START) + "-" +
           format_address(LOADER_FINISH_PATCH_END) +
           ", which the loader's finish overwrites before it starts the program: " + build_above_loader();
}

std::string io_area_advice(const ImageFacts& facts) {
    return program_text(facts) + " reaches into the I/O and ROM area at " + format_address(IO_AREA_START) +
           " and up, where it cannot be stored: load it lower, so that it ends below " +
           format_address(IO_AREA_START) + " (--load, or cl65 --start-addr)";
}

std::string wrap_advice(const ImageFacts& facts) {
    return program_text(facts) + " runs past $FFFF into page zero: load it lower (--load, or cl65 --start-addr)";
}

}  // namespace

// Only a loader disk with a program gets advice. The checks run in a fixed order and the first
// match wins, so a program that both wraps and overlaps the loader's memory gets only the wrap
// advice. Disk-controller and I/O-area findings share one piece of advice.
std::string finding_advice(const ImageFacts& facts) {
    if (facts.boot.mode != BootMode::loader || facts.program.size == 0) return "";
    if (has_finding(facts, WarningCode::wraps)) return wrap_advice(facts);
    if (has_finding(facts, WarningCode::loader_memory)) return loader_memory_advice(facts);
    if (has_finding(facts, WarningCode::disk_controller) || has_finding(facts, WarningCode::io_area)) {
        return io_area_advice(facts);
    }
    if (has_finding(facts, WarningCode::finish_patch)) return finish_patch_advice(facts);
    return "";
}
