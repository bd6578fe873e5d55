// The disk controller's 6850 ACIA: an asynchronous receiver on the serial
// line from the head, with the chip's registers and status flags. Its
// transmitter sends frames bit by bit onto the line the drive writes while
// its write gate is open; a serial console's ACIA transmits whole bytes to
// its terminal, and takes the terminal's keys whole.
#pragma once

#include <cstdint>

#include "signal/serial_frame.h"

// Register offsets from the ACIA's base address ($C010).
constexpr uint16_t ACIA_CONTROL_STATUS = 0;
constexpr uint16_t ACIA_DATA = 1;

// Control register: bits 0-1 the clock divide (3 = master reset), bits 2-4 the word format.
constexpr uint8_t ACIA_DIVIDE_MASK = 0x03;
constexpr uint8_t ACIA_MASTER_RESET = 0x03;
constexpr uint8_t ACIA_WORD_MASK = 0x1C;
constexpr int ACIA_WORD_SHIFT = 2;
// Bits 5-6: the transmitter's interrupt and RTS; both set hold the line at space (a break).
constexpr uint8_t ACIA_TRANSMIT_CONTROL_MASK = 0x60;
constexpr uint8_t ACIA_TRANSMIT_BREAK = 0x60;

// Status register bits.
constexpr uint8_t ACIA_STATUS_RECEIVE_FULL = 0x01;
constexpr uint8_t ACIA_STATUS_TRANSMIT_EMPTY = 0x02;
constexpr uint8_t ACIA_STATUS_FRAMING_ERROR = 0x10;
constexpr uint8_t ACIA_STATUS_OVERRUN = 0x20;
constexpr uint8_t ACIA_STATUS_PARITY_ERROR = 0x40;

// How often the transmitter's and the receiver's clock ticks (the chip's
// clock pin, before the program's divide) on a serial console.
constexpr uint64_t CONSOLE_ACIA_CLOCK_HZ = 19200;

// The line as the receiver sees it over a stretch of time: one revolution of
// the track under the head, repeating, or nothing (the line idles at mark).
struct SerialLine {
    const uint8_t* bits = nullptr;
    uint64_t length = 0;  // bits per revolution; > 0 whenever bits is set
};

inline uint8_t line_level(const SerialLine& line, uint64_t bit_time) {
    return line.bits ? line.bits[bit_time % line.length] : LINE_MARK;
}

// One frame on the transmit line: its levels from bit time start on, the
// first in bit 0 of levels, each lasting divide bit times (the clock
// divide); length levels, 0 when there is none.
struct AciaFrame {
    uint64_t start = 0;
    uint16_t levels = 0;
    unsigned length = 0;
    uint64_t divide = 1;
};

// The receiver hunts for a start bit, samples the frame and hands the byte
// to the data register. Time is counted in the line's bit times, and the
// receiver is brought up to date only when someone looks at it.
//
// The transmitter: a byte written to the data register goes to the shift
// register at the next bit time when the shift register is idle, or the bit
// time its frame ends; until then the data register is full and "transmit
// data register empty" reads 0. Frames follow each other without a gap, so
// software that writes whenever the flag is set sends at the full bit rate.
struct Acia6850 {
    // The chip comes up held in master reset and receives nothing until configured.
    uint8_t control = ACIA_MASTER_RESET;

    // The receive data register and the flags of the byte in it.
    uint8_t data = 0;
    bool full = false;
    bool framing_error = false;
    bool parity_error = false;
    // A frame that finds the data register full is lost. The chip shows the
    // overrun only once the byte before it has been read: that read leaves
    // "byte received" set and shows the overrun, and the next read of the
    // data register (the same byte again) clears both.
    bool overrun_pending = false;
    bool overrun = false;

    // The receiver: hunting for a start bit, or sampling a frame.
    uint64_t next_bit = 0;  // first bit time not yet looked at
    bool hunting = true;
    uint8_t previous_level = LINE_MARK;
    uint64_t frame_start = 0;  // bit time of the start bit's falling edge
    unsigned samples = 0;      // samples taken of this frame, the first in bit 0 of shift
    uint16_t shift = 0;

    // No frame can end before this bit time's sample on the line of the last
    // acia_receive (which quiet_line and quiet_length say): the last sample
    // of the frame under way, or of the one the next start bit begins
    // (UINT64_MAX when there is none). Receiving up to it shows nothing new
    // in the registers (see acia_quiet_before).
    uint64_t quiet_until = 0;
    const uint8_t* quiet_line = nullptr;
    uint64_t quiet_length = 0;

    // A multiple of the line's length at or before the receiver's present
    // time, so that a bit time's place on the line is a subtraction, not a
    // division (kept by acia_receive; 0 length: none yet).
    uint64_t line_base = 0;
    uint64_t line_base_length = 0;

    uint64_t frames = 0;       // frames completed since power-up
    uint64_t frames_lost = 0;  // of those, frames that found the data register still full

    // The transmitter: the frame in the shift register (or about to enter it
    // at its start), and the one waiting in the data register behind it.
    AciaFrame sending;
    AciaFrame waiting;
    uint64_t transmit_now = 0;  // the bit time the transmitter was last brought to
    uint64_t bytes_written = 0; // acia_send's writes of the data register since power-up

    // A serial console's transmitter, counted in the chip's clock ticks and
    // whole bytes: the shift register sends a frame until
    // transmit_busy_until, and the data register holds the next byte
    // ("transmit empty" is low) until then.
    bool transmit_full = false;
    uint8_t transmit_data = 0;
    uint64_t transmit_busy_until = 0;
};

bool acia_in_reset(const Acia6850& acia);

// The receiver must already be up to date to now_bit: a configuration
// applies from that bit time on.
void acia_write_control(Acia6850& acia, uint8_t value, uint64_t now_bit);

uint8_t acia_status(const Acia6850& acia);

// Reading the data register clears "byte received" and the overrun, unless
// frames were lost behind the byte it returns: then the overrun shows and
// "byte received" stays set until the next read. The lost frames are gone.
uint8_t acia_read_data(Acia6850& acia);

// Samples the line for every bit time before until_bit.
void acia_receive(Acia6850& acia, const SerialLine& line, uint64_t until_bit);

// True when receiving up to until_bit on this line, the same as at the
// last acia_receive, would change nothing the registers show: no frame ends
// before it. A reader of the registers may then leave the bits for a later
// acia_receive, which takes them all at once (the receiver comes out the
// same whatever the steps it is brought up in), provided the line stays
// what it is until then: whatever changes the line, or the bits on it, must
// receive up to the change first without this shortcut, as must a write of
// the control register.
inline bool acia_quiet_before(const Acia6850& acia, const SerialLine& line, uint64_t until_bit) {
    return until_bit <= acia.quiet_until && line.bits == acia.quiet_line && line.length == acia.quiet_length;
}

// Brings the transmitter to now_bit: frames that have ended are gone, and
// the waiting one has moved into the shift register. Whoever records the
// line must have taken its levels before now_bit first.
void acia_transmit_to(Acia6850& acia, uint64_t now_bit);

// The disk controller's write of the transmit data register at now_bit
// (the transmitter brought there first): the frame goes onto the line bit
// by bit. A byte written while the data register is still full replaces the
// one waiting there.
void acia_send(Acia6850& acia, uint8_t value, uint64_t now_bit);

// The transmit line's level at bit_time, from the transmitter's last bit
// time on: mark while idle, space throughout a break.
uint8_t acia_transmit_level(const Acia6850& acia, uint64_t bit_time);

// A whole frame with this byte, sent in the word format the program set,
// has just been received (a terminal's key): the byte as the data bits
// hold it, no errors, or an overrun when the register is still full.
void acia_take_byte(Acia6850& acia, uint8_t byte);

// Clock ticks from a frame's start bit to the middle of its stop bit, when
// the receiver has the byte, in the present word format and clock divide.
uint64_t acia_receive_ticks(const Acia6850& acia);

// The program writes the transmit data register at this tick, the
// transmitter already brought up to it (acia_transmit_next). True when
// the byte goes to the line at once (the shift register was idle); else it
// waits in the register (replacing one that waited there).
bool acia_write_data(Acia6850& acia, uint8_t value, uint64_t now_tick);

// Brings the transmitter to this tick: true, with the byte, when the byte
// waiting in the register went to the line by then.
bool acia_transmit_next(Acia6850& acia, uint64_t now_tick, uint8_t& byte);
