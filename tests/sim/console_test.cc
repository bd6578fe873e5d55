// The keyboards that send codes and the serial console: the 400 board's
// ASCII keyboard and its strobe, a terminal's keys arriving at the rate
// the program set, what the program transmits reaching the terminal's
// screen, and the screen's handling of CR, LF, backspace and bell.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/boot_rom.h"
#include "sim/machine.h"

namespace {

DiskSignal idle_disk() {
    DiskSignal disk{DiskFormat::mini, 125000, {}};
    disk.tracks.resize(40);
    for (TrackSignal& track : disk.tracks) track.bits.assign(25000, LINE_MARK);
    return disk;
}

constexpr uint64_t CPU_HZ = 1966080;  // 102.4 CPU cycles per tick of the console's 19200 Hz clock

std::unique_ptr<Machine> machine_with(KeyboardKind keyboard, DiskSignal& disk, const std::string& keys) {
    auto m = std::make_unique<Machine>();
    MachineSettings settings{CPU_HZ, 3000.0, 0};
    settings.keyboard = keyboard;
    if (keyboard == KeyboardKind::serial) settings.video_size = 0;  // as the serial profiles have it
    machine_power_on(*m, disk, settings, build_boot_rom());
    std::string error;
    EXPECT_TRUE(parse_typed_text(keys, m->typist.strokes, error, true)) << error;
    m->typist.hold_cycles = m->typist.gap_cycles = 1000;
    typist_start(m->typist, 0);
    return m;
}

TEST(AsciiKeyboard, TheStrobeIsLowForOneReadOfTheCode) {
    DiskSignal disk = idle_disk();
    auto m = machine_with(KeyboardKind::ascii, disk, "a\r");
    // The key goes down at the first read: its code with bit 7 low, then
    // the code with bit 7 high until the next key.
    EXPECT_EQ(m->read(ASCII_KEYBOARD_ADDRESS, 10), 0x61);
    EXPECT_EQ(m->read(ASCII_KEYBOARD_ADDRESS, 20), 0xE1);
    EXPECT_EQ(m->read(ASCII_KEYBOARD_ADDRESS, 1500), 0xE1) << "up now, the gap still running";
    EXPECT_EQ(m->read(ASCII_KEYBOARD_ADDRESS, 2100), 0x0D) << "Return is 13";
    EXPECT_EQ(m->read(ASCII_KEYBOARD_ADDRESS, 2110), 0x8D);
    // Only $DF01 answers, and nothing selects rows.
    EXPECT_EQ(m->read(0xDF00, 2200), 0xFF);
    EXPECT_EQ(m->read(0xDF02, 2200), 0xFF);
    m->write(0xDF00, 0x00, 2300);
    EXPECT_EQ(m->read(ASCII_KEYBOARD_ADDRESS, 2400), 0x8D);
}

TEST(AsciiKeyboard, IdleReadsBit7High) {
    DiskSignal disk = idle_disk();
    auto m = machine_with(KeyboardKind::ascii, disk, "");
    EXPECT_EQ(m->read(ASCII_KEYBOARD_ADDRESS, 10), 0x80);
}

constexpr uint16_t STATUS = CONSOLE_ACIA_BASE + ACIA_CONTROL_STATUS;
constexpr uint16_t DATA = CONSOLE_ACIA_BASE + ACIA_DATA;

// The first cycle at which status shows the key's byte, scanning in steps.
uint64_t arrival_cycle(Machine& m, uint64_t from, uint64_t step, uint64_t limit) {
    for (uint64_t cycle = from; cycle < limit; cycle += step) {
        if (m.read(STATUS, cycle) & ACIA_STATUS_RECEIVE_FULL) return cycle;
    }
    return limit;
}

TEST(SerialConsole, KeysArriveAtTheRateTheProgramSet) {
    struct Case {
        const char* name;
        uint8_t control;
        uint8_t read;    // 'A' ($41) or 'z' ($7A) as the data bits hold it
        double ticks;    // start bit to the middle of the stop bit, in clock ticks
    } cases[] = {
        // 8 bits, no parity: 9 bit periods, then half of one.
        {"divide by 16, 8N2", 0x11, 0x41, 9 * 16 + 8},
        {"divide by 64, 8N1", 0x16, 0x41, 9 * 64 + 32},
        {"divide by 1, 8N1", 0x14, 0x41, 9 + 0},
        // 7 bits and even parity: 9 periods again, the byte in 7 bits.
        {"divide by 16, 7E1", 0x09, 0x41, 9 * 16 + 8},
        {"divide by 16, 8E1", 0x19, 0x41, 10 * 16 + 8},
    };
    DiskSignal disk = idle_disk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = machine_with(KeyboardKind::serial, disk, "A");
        m->write(STATUS, ACIA_MASTER_RESET, 0);
        EXPECT_EQ(m->read(STATUS, 100), 0) << "in reset the terminal's user waits";
        m->write(STATUS, c.control, 200);
        EXPECT_EQ(m->read(STATUS, 300), ACIA_STATUS_TRANSMIT_EMPTY) << "the key goes out now";
        const uint64_t arrived = arrival_cycle(*m, 301, 1, 300 + 200000);
        const double expected = 300 + c.ticks * CPU_HZ / CONSOLE_ACIA_CLOCK_HZ;
        EXPECT_NEAR(static_cast<double>(arrived), expected, 103.0);
        EXPECT_EQ(m->read(DATA, arrived + 1), c.read);
        EXPECT_EQ(m->read(STATUS, arrived + 2), ACIA_STATUS_TRANSMIT_EMPTY);
    }
}

TEST(SerialConsole, WhatTheProgramSendsReachesTheTerminal) {
    DiskSignal disk = idle_disk();
    auto m = machine_with(KeyboardKind::serial, disk, "");
    m->write(STATUS, ACIA_MASTER_RESET, 0);
    m->write(STATUS, 0x11, 0);  // divide by 16, 8N2: 11 bits, 176 ticks a frame
    const uint64_t frame = 176 * CPU_HZ / CONSOLE_ACIA_CLOCK_HZ;  // 18022 cycles
    m->write(DATA, 'H', 1000);  // straight to the shift register
    EXPECT_EQ(m->read(STATUS, 1010) & ACIA_STATUS_TRANSMIT_EMPTY, ACIA_STATUS_TRANSMIT_EMPTY);
    m->write(DATA, 'I', 1020);  // waits behind it
    EXPECT_EQ(m->read(STATUS, 1030) & ACIA_STATUS_TRANSMIT_EMPTY, 0);
    EXPECT_EQ(terminal_rows(m->console.terminal)[0].substr(0, 3), "H  ");
    EXPECT_EQ(m->read(STATUS, 1000 + frame + 200) & ACIA_STATUS_TRANSMIT_EMPTY, ACIA_STATUS_TRANSMIT_EMPTY);
    EXPECT_EQ(terminal_rows(m->console.terminal)[0].substr(0, 3), "HI ");
    // No video and no keyboard on a serial machine.
    m->write(0xD000, 0x41, 2000);
    EXPECT_EQ(m->read(0xD000, 2000), 0xFF);
    EXPECT_EQ(m->read(0xDF00, 2000), 0xFF);
}

std::string shown(const std::string& bytes, int rows) {
    Terminal terminal = terminal_power_on();
    for (char c : bytes) terminal_receive(terminal, static_cast<uint8_t>(c));
    std::string text;
    const std::vector<std::string> all = terminal_rows(terminal);
    for (int row = 0; row < rows; row++) {
        std::string line = all[static_cast<size_t>(row)];
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "|";
    }
    return text;
}

TEST(Terminal, CarriageReturnLineFeedBackspaceBell) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* rows;  // the first three, trailing blanks cut, each ended by |
    } cases[] = {
        {"CR LF", "ONE\r\nTWO", "ONE|TWO||"},
        {"LF alone keeps the column", "AB\nCD", "AB|  CD||"},
        {"CR alone writes over", "ABCD\rXY", "XYCD|||"},
        {"backspace moves left", "ABC\b\bX", "AXC|||"},
        {"backspace stops at the left edge", "\b\bA", "A|||"},
        {"bell, and other controls, show nothing", "A\aB\x01\x1B" "C", "ABC|||"},
        {"the eighth bit is not looked at", "\xC1\xC2", "AB|||"},
        {"a full row wraps at the next character", std::string(80, 'x') + "Y", "|Y||"},
        {"a full row then CR LF leaves no blank row", std::string(80, 'x') + "\r\nY", "|Y||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rows = shown(c.bytes, 3);
        if (c.bytes.size() >= 80) rows = rows.substr(rows.find('|'));  // the row of x
        EXPECT_EQ(rows, c.rows);
    }
    Terminal terminal = terminal_power_on();
    for (char c : std::string("\a\a")) terminal_receive(terminal, static_cast<uint8_t>(c));
    EXPECT_EQ(terminal.bells, 2u);
}

TEST(Terminal, ScrollsUpFromTheLastRow) {
    Terminal terminal = terminal_power_on();
    for (int line = 0; line < 26; line++) {
        for (char c : "L" + std::to_string(line) + "\r\n") terminal_receive(terminal, static_cast<uint8_t>(c));
    }
    const std::vector<std::string> rows = terminal_rows(terminal);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0].substr(0, 4), "L3  ");
    EXPECT_EQ(rows[22].substr(0, 4), "L25 ");
    EXPECT_EQ(rows[23], std::string(80, ' '));
    EXPECT_EQ(terminal.row, 23);
    EXPECT_EQ(terminal.column, 0);
}

}  // namespace
