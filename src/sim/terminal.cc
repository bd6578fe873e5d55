// The serial terminal's screen: cursor moves, scrolling and the bell.
#include "sim/terminal.h"

#include <algorithm>

#include "base/text.h"

namespace {

// Only the low seven bits choose the character, so a byte with its top bit set is treated like its
// ASCII code.
constexpr uint8_t SEVEN_BITS = 0x7F;
constexpr uint8_t BELL = 0x07;
constexpr uint8_t BACKSPACE = 0x08;
constexpr uint8_t LINE_FEED = 0x0A;
constexpr uint8_t CARRIAGE_RETURN = 0x0D;

// The cursor moves down a row unless it is on the last row; there the screen scrolls instead,
// copying rows 1 to 23 up one row and blanking the last, while the cursor's row and column stay
// put.
void line_feed(Terminal& t) {
    if (t.row + 1 < TERMINAL_ROWS) {
        t.row++;
        return;
    }
    std::copy(t.cells.begin() + TERMINAL_COLUMNS, t.cells.end(), t.cells.begin());
    std::fill(t.cells.end() - TERMINAL_COLUMNS, t.cells.end(), TERMINAL_BLANK);
}

}  // namespace

Terminal terminal_power_on() {
    Terminal terminal;
    terminal.cells.fill(TERMINAL_BLANK);
    return terminal;
}

void terminal_receive(Terminal& t, uint8_t byte) {
    const uint8_t c = byte & SEVEN_BITS;
    if (is_printable_ascii(c)) {
        // The wrap waits for the next printable character: after 80 characters the column is 80,
        // and a CR LF then gives one new row, not a blank one.
        if (t.column == TERMINAL_COLUMNS) {
            t.column = 0;
            line_feed(t);
        }
        t.cells[static_cast<size_t>(t.row * TERMINAL_COLUMNS + t.column)] = c;
        t.column++;
    } else if (c == CARRIAGE_RETURN) {
        t.column = 0;
    } else if (c == LINE_FEED) {
        line_feed(t);
    } else if (c == BACKSPACE) {
        if (t.column > 0) t.column--;
    } else if (c == BELL) {
        t.bells++;
    } else {
        // Other control codes change nothing, so written stays as it was.
        return;
    }
    t.written = true;
}

std::vector<std::string> terminal_rows(const Terminal& t) {
    std::vector<std::string> rows;
    for (int row = 0; row < TERMINAL_ROWS; row++) {
        const auto first = t.cells.begin() + row * TERMINAL_COLUMNS;
        rows.emplace_back(first, first + TERMINAL_COLUMNS);
    }
    return rows;
}
