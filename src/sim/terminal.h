// The terminal on a serial machine's console: what the program transmits
// appears on its 80 x 24 screen, as a plain video terminal shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int TERMINAL_COLUMNS = 80;
constexpr int TERMINAL_ROWS = 24;
constexpr uint8_t TERMINAL_BLANK = 0x20;

struct Terminal {
    std::array<uint8_t, TERMINAL_COLUMNS * TERMINAL_ROWS> cells;  // row by row
    int row = 0;
    int column = 0;        // TERMINAL_COLUMNS: the last column was just written
    uint64_t bells = 0;    // BEL characters received
    bool written = false;  // something changed since the last look
};

// A cleared screen with the cursor at the top left.
Terminal terminal_power_on();

// One character from the line. Printable ASCII is shown at the cursor,
// which moves right (a character after the last column starts the next
// row); CR returns to the first column, LF moves down a row (the screen
// scrolls up from the last), backspace moves left, BEL rings. The eighth
// bit is not looked at, and other control characters do nothing.
void terminal_receive(Terminal& terminal, uint8_t byte);

// The screen's rows as text, each TERMINAL_COLUMNS wide.
std::vector<std::string> terminal_rows(const Terminal& terminal);
