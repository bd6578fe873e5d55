// The simulated OSI machine: CPU, memory map, disk controller and drive; it
// is its own CPU's bus, and tells the boot's watch what the program does.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/acia6850.h"
#include "sim/bit_clock.h"
#include "sim/boot_rom.h"
#include "sim/boot_watch.h"
#include "sim/cpu6502.h"
#include "signal/disk_signal.h"
#include "sim/drive.h"
#include "sim/keyboard.h"
#include "sim/pia6821.h"
#include "sim/rom_set.h"
#include "sim/serial_console.h"
#include "sim/typing.h"

//   $0000-$BFFF RAM             $C000-$C003 PIA      $C010-$C011 ACIA
//   $D000-$D7FF video RAM       $DF00-$DFFF keyboard $F800-$FFFF ROM
// and nothing elsewhere; a smaller machine has less RAM and video, and the
// user's own ROMs may take any whole pages outside $C000-$DFFF (RAM then
// ends below the lowest of them). The 400 board's ASCII keyboard answers at
// $DF01 only; a serial machine has no video and no keyboard, and its
// console's ACIA answers at $FC00-$FC01, over any ROM there.
constexpr uint16_t RAM_END = 0xBFFF;
constexpr uint16_t PIA_BASE = 0xC000;
constexpr uint16_t ACIA_BASE = 0xC010;
constexpr uint16_t DEVICE_WINDOW = 0xC000;        // $C000-$C01F: the controller's registers
constexpr uint16_t DEVICE_WINDOW_MASK = 0xFFE0;
constexpr uint16_t VIDEO_START = 0xD000;
constexpr uint16_t VIDEO_END = 0xD7FF;
constexpr size_t VIDEO_SIZE = VIDEO_END - VIDEO_START + 1;
constexpr uint8_t VIDEO_BLANK = 0x20;  // the screen starts cleared
// Nothing drives the data bus at an empty address, and it reads high.
constexpr uint8_t UNMAPPED_READ = 0xFF;

struct MachineSettings {
    uint64_t cpu_hz = 0;     // > 0
    double index_us = 0;     // length of the index pulse
    int start_track = 0;     // where the head rests at power-up
    bool write_protected = false;  // the disk in the drive has its write-protect notch covered
    // The machine's size and keyboard.
    uint16_t ram_end = RAM_END;
    uint16_t video_size = VIDEO_SIZE;   // from VIDEO_START, at most VIDEO_SIZE
    KeyboardKind keyboard = KeyboardKind::matrix_active_low;  // serial: a terminal on the console ACIA
    bool shift_lock_down = true;
};

// Reads and writes of RAM are inlined; the controller is brought up to date
// only when the CPU touches one of its registers, to the cycle it does so in.
// The decode of everything outside RAM is in read_device and write_upper.
struct Machine {
    Cpu6502 cpu;
    std::array<uint8_t, 0x10000> memory{};  // what reads see: RAM, video, ROM, $FF elsewhere
    // The pages where a device answers some address: reads there go
    // through read_device, everywhere else memory is what the bus holds.
    std::array<bool, 0x100> device_page{};
    Pia6821 pia;
    Acia6850 acia;
    Drive drive;
    DiskSignal* disk = nullptr;  // the drive records onto it
    BitClock clock;
    // The clock at the last device poll, kept as running quotients so that
    // the next poll divides nothing (bit_clock.h's ScaledCursor); and the bit
    // time the present revolution began at, so that the index pulse is a
    // compare. Set up at power-on.
    ScaledCursor bit_cursor;     // bit_time_at
    ScaledCursor sample_cursor;  // bits_sampled_by: at twice the bit rate
    uint64_t revolution_start = 0;
    BootWatch watch;

    // The machine's size, its keyboard and who types on it.
    uint16_t ram_end = RAM_END;
    uint16_t video_end = VIDEO_END;
    std::array<bool, 0x100> rom_page{};  // the pages a ROM fills (ROMs are whole pages)
    Keyboard keyboard;
    Typist typist;
    bool video_written = false;  // a store into video memory since the last look at the screen
    // A serial machine's console and the terminal on it.
    bool serial_console = false;
    SerialConsole console;

    // The CPU's bus (see cpu6502.h): each access comes with its cycle. The
    // three are forced inline: they are the core's run loop's every access.
    CPU6502_INLINE uint8_t read(uint16_t address, uint64_t cycle) {
        if (!device_page[address >> 8]) return memory[address];
        return read_device(address, cycle);
    }

    CPU6502_INLINE void write(uint16_t address, uint8_t value, uint64_t cycle) {
        if (address <= ram_end) {
            memory[address] = value;
            if (watch.disk_byte_pending) watch_store(watch, address, value, true);
            return;
        }
        write_upper(address, value, cycle);
    }

    // The stack page is RAM; a call's pushes are not the program keeping a byte.
    CPU6502_INLINE void push(uint16_t address, uint8_t value, uint64_t) {
        memory[address] = value;
        watch_push(watch);
    }

    uint8_t read_device(uint16_t address, uint64_t cycle);
    void write_upper(uint16_t address, uint8_t value, uint64_t cycle);
    // The CPU can fetch a program's instruction here: RAM or ROM, not the
    // I/O area (video memory included) and not where nothing answers.
    bool holds_code(uint16_t address) const { return address <= ram_end || rom_page[address >> 8]; }
    // A read of the address would give the value just written there.
    bool writable(uint16_t address) const {
        return address <= ram_end || (address >= VIDEO_START && address <= video_end);
    }
};

// Clears the machine, maps the ROM, puts the disk in the drive and resets
// the CPU. The disk must outlive the machine and hold at least one track;
// what the program writes through the controller is recorded on it.
void machine_power_on(Machine& machine, DiskSignal& disk, const MachineSettings& settings,
                      const BootRom& rom);
// The same with a ROM of rom_size bytes (whole pages, at most 16 KB) ending at $FFFF.
void machine_power_on(Machine& machine, DiskSignal& disk, const MachineSettings& settings,
                      const uint8_t* rom, size_t rom_size);
// The same with the user's ROMs, each at its start (a set rom_set_error
// passes); RAM ends below the lowest of them.
void machine_power_on(Machine& machine, DiskSignal& disk, const MachineSettings& settings,
                      const std::vector<RomImage>& roms);

// Brings a serial console's transmitter to the CPU's present cycle, so
// that the terminal shows every byte that has gone down the line.
void machine_console_catch_up(Machine& machine);

// Brings the controller up to the CPU's present cycle (the write head's
// recording included) and closes the visit to the present track, so that
// its counts are complete.
void machine_finish_visits(Machine& machine);

// Brings the write head to the CPU's present cycle, so that the disk holds
// everything transmitted while the drive wrote.
void machine_finish_writing(Machine& machine);

// The tracks the drive has recorded on since power-up, in order.
std::vector<int> machine_tracks_written(const Machine& machine);

// Every visit so far, the present one closed at the CPU's present cycle
// with the index pulses up to then; the machine itself is left as it is.
std::vector<TrackVisit> machine_visits_so_far(const Machine& machine);
