// The machine table. Each figure says where it comes from; "model" marks a
// figure that is a fair choice rather than a fact of the machine.
#include "sim/machine_profile.h"

#include <cstring>

namespace {

// The 600 board's video (Superboard II / C1P): 1 KB at $D000, 32 bytes a
// row, 32 rows (the board's character generator addressing). A monitor
// shows about 24 x 24 of it; cc65's osic1p conio puts its (0,0) at $D085,
// which is row 4, column 5, and uses 24 columns of 24 rows from there.
constexpr VideoLayout C1P_VIDEO = {0xD000, 0x0400, 32, 32, 0xD085, 24, 24};

// The 540 board's video (C2/C4, C3 with a video console): 2 KB at $D000,
// 64 bytes a row, 32 rows. How much of it a monitor shows depends on the
// set's overscan; the model shows all of it.
constexpr VideoLayout WIDE_VIDEO = {0xD000, 0x0800, 64, 32, 0xD000, 64, 32};

// The Model 440B video of the 400 board: 32 x 32 characters at $D000; the
// model shows all of it.
constexpr VideoLayout MODEL_440B_VIDEO = {0xD000, 0x0400, 32, 32, 0xD000, 32, 32};

// A serial machine has no video; the terminal is its screen.
constexpr VideoLayout NO_VIDEO = {0xD000, 0, 0, 0, 0xD000, 0, 0};

// RAM: every profile has the largest RAM the map has room for, $0000-$BFFF
// (model: the machines shipped with 4 to 32 KB, cc65 assumes 32 KB; --ram
// says how much a given machine has), so that any disk SpinLoad makes loads.
constexpr unsigned FULL_RAM_KB = 48;

constexpr const char* DEFAULT_MINI_MACHINE = "c1p";
constexpr const char* DEFAULT_FULL_MACHINE = "c3";

}  // namespace

// The drives each board was sold with: OSI's disk controllers ran both
// sizes, and C1Ps (OS-65D 3.3.8 and CP/M-65 exist for them), 400-board
// systems and the 500-series machines (the C4P with 5.25-inch drives, the
// C8P and C2-8P with 8-inch ones) had either. The C3's 510 board came
// only in 8-inch systems.
const BoardDrives BOARD_DRIVES[] = {
    {Board::model_400, "400 board", true, true},
    {Board::superboard_600, "600 board", true, true},
    {Board::challenger_500, "500-series board", true, true},
    {Board::challenger_510, "510 board", false, true},
};
const size_t BOARD_DRIVES_COUNT = sizeof BOARD_DRIVES / sizeof BOARD_DRIVES[0];

const MachineProfile MACHINE_PROFILES[] = {
    // Clock: the 600 board's 3.93216 MHz crystal divided by 4. Keyboard: the
    // 600 board inverts both the row select and the columns.
    {"c1p", "Superboard II / Challenger 1P, 983040 Hz, 1 KB video 32 x 32 (24 x 24 shown)", Board::superboard_600,
     983040, FULL_RAM_KB, C1P_VIDEO, KeyboardKind::matrix_active_low},
    // The common modification: the crystal divided by 2.
    {"c1p-2mhz", "the same with the common 2 MHz modification, 1966080 Hz", Board::superboard_600, 1966080,
     FULL_RAM_KB, C1P_VIDEO, KeyboardKind::matrix_active_low},
    // Challenger 4P: the faster 500-series CPU board (about 2 MHz; the model
    // takes the C1P's 2 MHz figure), 540 video, the 542 keyboard with
    // active-high rows and columns.
    {"c4p", "Challenger 4P, 1966080 Hz, 2 KB video 64 x 32", Board::challenger_500, 1966080, FULL_RAM_KB, WIDE_VIDEO,
     KeyboardKind::matrix_active_high},
    // Challenger 3: the 510 board at 2 MHz (8-inch disks with the standard
    // loader need at least 1.19 MHz), and (model) a 540 video board and 542
    // keyboard as on the C4P; many C3s had a serial terminal instead.
    {"c3", "Challenger 3, 8-inch, 1966080 Hz, 2 KB video 64 x 32", Board::challenger_510, 1966080, FULL_RAM_KB,
     WIDE_VIDEO, KeyboardKind::matrix_active_high},
    // The 400 board at 1 MHz with the Model 440B video and an ASCII
    // keyboard at $DF01.
    {"400", "Model 400 board, 1000000 Hz, 440B video 32 x 32, ASCII keyboard at $DF01", Board::model_400, 1000000,
     FULL_RAM_KB, MODEL_440B_VIDEO, KeyboardKind::ascii},
    // Serial systems: no video and no keyboard; a terminal on a 6850 at
    // $FC00 clocked at 19200 Hz. The C2's 500-series board at the faster
    // boards' 2 MHz (model, as the C4P); the C3's 510 board as above.
    {"c2-serial", "Challenger 2 with a serial terminal (80 x 24) on the ACIA at $FC00, 1966080 Hz",
     Board::challenger_500, 1966080, FULL_RAM_KB, NO_VIDEO, KeyboardKind::serial},
    {"c3-serial", "Challenger 3 with a serial terminal (80 x 24) on the ACIA at $FC00, 8-inch, 1966080 Hz",
     Board::challenger_510, 1966080, FULL_RAM_KB, NO_VIDEO, KeyboardKind::serial},
};
const size_t MACHINE_PROFILE_COUNT = sizeof MACHINE_PROFILES / sizeof MACHINE_PROFILES[0];

const MachineProfile* find_machine_profile(const char* name) {
    for (const MachineProfile& profile : MACHINE_PROFILES) {
        if (std::strcmp(profile.name, name) == 0) return &profile;
    }
    return nullptr;
}

const MachineProfile& default_machine_profile(DiskFormat format) {
    return *find_machine_profile(format == DiskFormat::full ? DEFAULT_FULL_MACHINE : DEFAULT_MINI_MACHINE);
}

const BoardDrives& board_drives(Board board) {
    for (const BoardDrives& row : BOARD_DRIVES) {
        if (row.board == board) return row;
    }
    return BOARD_DRIVES[0];  // every board has its row
}

bool machine_takes_disk(const MachineProfile& profile, DiskFormat format) {
    const BoardDrives& drives = board_drives(profile.board);
    return format == DiskFormat::full ? drives.takes_full : drives.takes_mini;
}
