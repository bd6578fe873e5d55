// The polled keyboard of the OSI machines: an 8 x 8 matrix answering on the
// whole page $DF00-$DFFF. A write selects rows, a read returns the columns
// of the selected rows (several rows' columns combined); which level means
// "selected" and "pressed" depends on the board. The 400 board has an
// ASCII keyboard instead, and a serial machine a terminal's keys: the same
// key strokes, presented another way.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t KEYBOARD_PAGE = 0xDF00;  // every address $DF00-$DFFF
constexpr uint8_t KEYBOARD_PAGE_HIGH = KEYBOARD_PAGE >> 8;
constexpr int KEYBOARD_ROWS = 8;
constexpr int KEYBOARD_COLUMNS = 8;

// The C1P's 600 board inverts both ways: a 0 bit selects a row and a pressed
// key reads as 0. The 542 keyboard of the C2/C4/C3 machines uses 1 for both.
enum class KeyboardPolarity { active_low, active_high };

// How a machine's keyboard presents a key stroke to the program: the
// matrix at either board's levels; the 400 board's ASCII keyboard, whose
// code reads at $DF01 with a strobe in bit 7; or a terminal's key sent as
// a serial frame to the console's ACIA.
enum class KeyboardKind { matrix_active_low, matrix_active_high, ascii, serial };

// The ASCII keyboard: one address; bit 7 is the strobe, low while a new
// key's code is there and high again once the program has read it.
constexpr uint16_t ASCII_KEYBOARD_ADDRESS = 0xDF01;
constexpr uint8_t ASCII_STROBE_HIGH = 0x80;
constexpr uint8_t ASCII_CODE_MASK = 0x7F;

// A key of the matrix: its row, and its column as the bit that reads it.
struct KeyPosition {
    uint8_t row;
    uint8_t column;  // 0..7, bit number in the byte read
};

// Row 0 holds the modifiers (bit 7 … bit 0): repeat, ctrl, esc, -, -, left
// shift, right shift, shift lock.
constexpr KeyPosition KEY_SHIFT_LOCK{0, 0};
constexpr KeyPosition KEY_RIGHT_SHIFT{0, 1};
constexpr KeyPosition KEY_LEFT_SHIFT{0, 2};
constexpr KeyPosition KEY_ESCAPE{0, 5};
constexpr KeyPosition KEY_CTRL{0, 6};
constexpr KeyPosition KEY_REPEAT{0, 7};
constexpr KeyPosition KEY_RETURN{5, 3};
constexpr KeyPosition KEY_LINE_FEED{5, 4};
constexpr KeyPosition KEY_RUB_OUT{6, 2};

struct Keyboard {
    KeyboardKind kind = KeyboardKind::matrix_active_low;
    KeyboardPolarity polarity = KeyboardPolarity::active_low;
    std::array<uint8_t, KEYBOARD_ROWS> pressed{};  // per row, a 1 bit per key held down
    uint8_t row_latch = 0xFF;                      // the last byte written to the page
    // The ASCII keyboard: the last key's code, and its strobe.
    uint8_t ascii_code = 0;
    bool strobe = false;
    // The terminal: a key on its way down the line since sent_cycle.
    bool serial_pending = false;
    uint8_t serial_code = 0;
    uint64_t serial_sent_cycle = 0;
};

// A keyboard with nothing pressed and no row selected; shift lock is down
// when shift_lock_down says so (OSI software expects it down: upper case).
Keyboard keyboard_power_on(KeyboardPolarity polarity, bool shift_lock_down);
// The same for any kind of keyboard.
Keyboard keyboard_power_on(KeyboardKind kind, bool shift_lock_down);

// A matrix keyboard, as opposed to one that sends codes.
inline bool keyboard_is_matrix(KeyboardKind kind) {
    return kind == KeyboardKind::matrix_active_low || kind == KeyboardKind::matrix_active_high;
}

// A key goes down on a keyboard that sends codes: the ASCII keyboard
// shows it with its strobe low, the terminal starts sending it.
void keyboard_send_code(Keyboard& keyboard, uint8_t code, uint64_t cycle);

// What the program reads at ASCII_KEYBOARD_ADDRESS: the last code, bit 7
// low for the first read after a key went down, high after that.
uint8_t keyboard_read_ascii(Keyboard& keyboard);

void keyboard_press(Keyboard& keyboard, KeyPosition key);
void keyboard_release(Keyboard& keyboard, KeyPosition key);
bool keyboard_is_pressed(const Keyboard& keyboard, KeyPosition key);

inline void keyboard_write(Keyboard& keyboard, uint8_t value) { keyboard.row_latch = value; }

// The columns of every selected row, combined, at the board's levels.
uint8_t keyboard_read(const Keyboard& keyboard);
