// Typing on the simulated keyboard: text turned into key strokes (with a
// shift key, or the shift lock set, where a character needs it), and a
// typist who presses them one at a time while a program reads the keyboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/keyboard.h"

// Letters need the shift lock: down for upper case, up for lower case (how
// OSI's keyboard routines, the monitor's and cc65's, decode them). Other
// keys leave it where the user put it.
enum class ShiftLockNeed { as_set, down, up };

struct KeyStroke {
    char character;        // what the user asked for ('\r' for Return, 0x1B for Escape)
    KeyPosition key;
    bool shift;            // left shift held with the key
    ShiftLockNeed shift_lock;
};

constexpr char RETURN_CHARACTER = '\r';
constexpr char ESCAPE_CHARACTER = 0x1B;

// The key stroke that types c; false when the keyboard has no way to type it.
bool key_stroke_for(char c, KeyStroke& stroke);

// The strokes for a text: "\r" is Return, "\\" a backslash, "\e" Escape, and a
// newline (or CR LF) is Return too. False with a sentence in error when a
// character cannot be typed or an escape is unknown. With any_ascii (a
// keyboard that sends codes) every ASCII character can be typed.
bool parse_typed_text(const std::string& text, std::vector<KeyStroke>& strokes, std::string& error,
                      bool any_ascii = false);

// The text again with Return and Escape written as escapes, for reports.
std::string typed_text(const std::vector<KeyStroke>& strokes, size_t count);

// A typist who presses keys as a person does, whatever the keyboard: a key
// is due, goes down at the program's first read of the keyboard after
// that (a write only selects rows: it is no look), stays down until the
// program has seen it (read it while down) and hold_cycles have passed,
// then comes up; the next key is due gap_cycles after that. Once seen, a
// key is down at most hold_cycles more, so a program's auto-repeat does
// not repeat it. A program that is busy elsewhere (a boot ROM reading the
// disk) delays the typing, it does not lose keys.
//
// The typist only keeps time. How a key shows on the hardware is the
// keyboard's business: the matrix holds its keys down, the ASCII keyboard
// and the serial terminal send the character's code (typist_at_keyboard_read),
// and each tells the typist when the program has the key (typist_saw_key).
struct Typist {
    std::vector<KeyStroke> strokes;
    uint64_t hold_cycles = 0;
    uint64_t gap_cycles = 0;
    bool shift_lock_down = true;   // where the user leaves the latching key
    bool started = false;
    size_t next = 0;               // the stroke being typed, or the next to type
    bool holding = false;
    bool seen = false;             // holding: the program has read the key while down
    uint64_t due_cycle = 0;        // not holding: the earliest the next key may go down
    uint64_t pressed_cycle = 0;    // holding: when the key went down
    uint64_t seen_cycle = 0;       // holding and seen: the first read that found it down
    std::vector<uint64_t> pressed_cycles;  // when each typed key went down
    std::vector<uint64_t> seen_cycles;     // when the program first saw each
};

// From this cycle on, the typist is at the keyboard.
void typist_start(Typist& typist, uint64_t cycle);

// What changes on the keyboard before the program's read at this cycle:
// the key held comes up, then the next goes down, each when it is time.
enum class TypistChange { none, release, press, release_and_press };
TypistChange typist_before_read(Typist& typist, uint64_t cycle);
// The stroke that just came up (after a release), and the one down now.
const KeyStroke& typist_released_stroke(const Typist& typist);
const KeyStroke& typist_held_stroke(const Typist& typist);

// The program's read at this cycle found the held key down.
void typist_saw_key(Typist& typist, uint64_t cycle);

// The typist's changes before a read, presented on the keyboard of its
// kind: the matrix's keys held and let go, or a code sent. A keyboard that
// sends codes calls typist_saw_key itself once the program has the code.
void typist_at_keyboard_read(Typist& typist, Keyboard& keyboard, uint64_t cycle);

// The polled matrix: the typist's changes pressed onto it, the read's
// value, and whether that read saw the key (its row selected).
uint8_t typist_read_matrix(Typist& typist, Keyboard& keyboard, uint64_t cycle);

// The ASCII keyboard's one address: the typist's changes, the read's value,
// and the key seen when the read finds its strobe low (a new code).
uint8_t typist_read_ascii(Typist& typist, Keyboard& keyboard, uint64_t cycle);

// Every key given so far has been seen, and the last is up or due up by
// this cycle: what a script's type step waits for.
bool typist_idle(const Typist& typist, uint64_t cycle);

inline size_t typist_keys_typed(const Typist& typist) { return typist.pressed_cycles.size(); }
