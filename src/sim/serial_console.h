// A serial machine's console: a second 6850 ACIA at $FC00, clocked apart
// from the CPU, with a terminal on its line: the typist's keys arrive on
// its receiver and what the program transmits shows on the terminal.
#pragma once

#include <cstdint>

#include "sim/acia6850.h"
#include "sim/bit_clock.h"
#include "sim/keyboard.h"
#include "sim/terminal.h"
#include "sim/typing.h"

// The registers in the order of the controller's: control and status, then data.
constexpr uint16_t CONSOLE_ACIA_BASE = 0xFC00;
constexpr uint8_t CONSOLE_PAGE_HIGH = CONSOLE_ACIA_BASE >> 8;

struct SerialConsole {
    Acia6850 acia;
    BitClock clock;  // the CPU's clock and the ACIA's (CONSOLE_ACIA_CLOCK_HZ)
    Terminal terminal;
};

SerialConsole serial_console_power_on(uint64_t cpu_hz);

// The program reads an address of the console's page at this cycle; the
// typist (at a keyboard of the serial kind) types while the ACIA is out of
// reset. Addresses other than the two registers give `elsewhere`.
uint8_t serial_console_read(SerialConsole& console, Typist& typist, Keyboard& keyboard, uint16_t address,
                            uint64_t cycle, uint8_t elsewhere);

void serial_console_write(SerialConsole& console, uint16_t address, uint8_t value, uint64_t cycle);

// Brings the transmitter to this cycle, so that the terminal shows every
// byte that has gone down the line.
void serial_console_catch_up(SerialConsole& console, uint64_t cycle);
