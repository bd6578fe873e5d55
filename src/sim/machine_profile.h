// The OSI machines a user can pick for a boot: the board (and so which
// drives it could have), clock, RAM, video layout, the part of the video a
// monitor shows, and how its keyboard presents keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include "signal/disk_signal.h"
#include "sim/keyboard.h"

// Video memory is rows of `columns` bytes from `start`; a monitor shows a
// window of it, window_columns by window_rows from window_start. A serial
// machine has none (size 0): its screen is the terminal's.
struct VideoLayout {
    uint16_t start;
    uint16_t size;
    uint8_t columns;
    uint8_t rows;
    uint16_t window_start;
    uint8_t window_columns;
    uint8_t window_rows;
};

// The CPU boards the machines are built on; the drive is a separate
// controller, and the board decides only which drives it was sold with.
enum class Board { model_400, superboard_600, challenger_500, challenger_510 };

struct BoardDrives {
    Board board;
    const char* name;
    bool takes_mini;  // 5.25-inch drives
    bool takes_full;  // 8-inch drives
};

struct MachineProfile {
    const char* name;
    const char* summary;      // one line for --help and the report
    Board board;              // and so the drives it takes
    uint64_t cpu_hz;
    unsigned ram_kb;          // from $0000 up
    VideoLayout video;
    KeyboardKind keyboard;    // serial: the console is a terminal on the ACIA at $FC00
};

// RAM can reach $BFFF: the disk controller sits at $C000.
constexpr unsigned MAX_RAM_KB = 48;
constexpr unsigned MIN_RAM_KB = 1;

extern const MachineProfile MACHINE_PROFILES[];
extern const size_t MACHINE_PROFILE_COUNT;

extern const BoardDrives BOARD_DRIVES[];
extern const size_t BOARD_DRIVES_COUNT;

// The profile with this name, or nullptr.
const MachineProfile* find_machine_profile(const char* name);

// The machine a disk of this format boots on unless the user picks one:
// the C1P for 5.25-inch disks, the C3 for 8-inch ones.
const MachineProfile& default_machine_profile(DiskFormat format);

// Whether the machine's board was ever sold with a drive for this disk.
bool machine_takes_disk(const MachineProfile& profile, DiskFormat format);

// The board's row of BOARD_DRIVES.
const BoardDrives& board_drives(Board board);

// The console is a serial terminal, not video and a keyboard.
inline bool machine_is_serial(const MachineProfile& profile) { return profile.keyboard == KeyboardKind::serial; }

constexpr uint16_t ram_end_for(unsigned ram_kb) { return static_cast<uint16_t>(ram_kb * 1024u - 1); }
