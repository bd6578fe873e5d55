// The 6850 ACIA's receiver, transmitter and registers.
#include "sim/acia6850.h"

#include <cstring>
#include <initializer_list>

namespace {

enum class Parity { none, even, odd };

struct WordFormat {
    unsigned data_bits;
    Parity parity;
    unsigned stop_bits;  // what the transmitter sends
};

// Control bits 2-4; the receiver looks at the first stop bit only, so one or
// two stop bits read alike.
constexpr WordFormat WORD_FORMATS[8] = {
    {7, Parity::even, 2}, {7, Parity::odd, 2}, {7, Parity::even, 1}, {7, Parity::odd, 1},
    {8, Parity::none, 2}, {8, Parity::none, 1}, {8, Parity::even, 1}, {8, Parity::odd, 1},
};

// Control bits 0-1: the receive clock is the line's bit rate divided by 1, 16 or 64.
constexpr uint64_t CLOCK_DIVIDES[3] = {1, 16, 64};

WordFormat word_format(uint8_t control) {
    return WORD_FORMATS[(control & ACIA_WORD_MASK) >> ACIA_WORD_SHIFT];
}

// Start bit, data bits, parity bit if any, stop bit.
unsigned frame_samples(const WordFormat& format) {
    return 1 + format.data_bits + (format.parity == Parity::none ? 0 : 1) + 1;
}

// A frame's byte reaches the data register, or is lost behind the one there.
void store_frame(Acia6850& acia, uint8_t byte, bool framing_error, bool parity_error) {
    acia.frames++;
    if (acia.full) {
        if (!acia.overrun) acia.overrun_pending = true;
        acia.frames_lost++;
        return;
    }
    acia.data = byte;
    acia.full = true;
    acia.framing_error = framing_error;
    acia.parity_error = parity_error;
}

void finish_frame(Acia6850& acia, const WordFormat& format) {
    const uint16_t samples = acia.shift;
    const uint8_t byte = static_cast<uint8_t>((samples >> 1) & ((1u << format.data_bits) - 1));
    const bool stop = ((samples >> (frame_samples(format) - 1)) & 1) != 0;
    bool parity_ok = true;
    if (format.parity != Parity::none) {
        const uint8_t parity = static_cast<uint8_t>((samples >> (1 + format.data_bits)) & 1);
        const uint8_t even = even_parity_bit(byte);
        parity_ok = format.parity == Parity::even ? parity == even : parity != even;
    }
    store_frame(acia, byte, !stop, !parity_ok);
}

uint64_t clock_divide(uint8_t control) { return CLOCK_DIVIDES[control & ACIA_DIVIDE_MASK]; }

// Start bit, data bits, parity bit if any, and every stop bit.
uint64_t transmit_ticks(uint8_t control) {
    const WordFormat format = word_format(control);
    return (frame_samples(format) - 1 + format.stop_bits) * clock_divide(control);
}

// bit_time % line.length, from the receiver's base: within this
// revolution or the next a subtraction, further (or on another line's
// length) a division. Bit times only move forward while the receiver runs.
uint64_t line_position(Acia6850& acia, const SerialLine& line, uint64_t bit_time) {
    const uint64_t length = line.length;
    if (acia.line_base_length != length || bit_time < acia.line_base ||
        bit_time - acia.line_base >= 2 * length) {
        acia.line_base = bit_time - bit_time % length;
        acia.line_base_length = length;
    } else if (bit_time - acia.line_base >= length) {
        acia.line_base += length;
    }
    return bit_time - acia.line_base;
}

constexpr uint64_t NEVER = UINT64_MAX;

// memchr, but the first few bytes looked at here: between the frames of a
// track the next start bit is a bit time or two away, nearer than a call.
const uint8_t* find_level(const uint8_t* from, uint8_t level, uint64_t count) {
    constexpr uint64_t NEAR = 16;
    const uint64_t near = count < NEAR ? count : NEAR;
    for (uint64_t i = 0; i < near; i++) {
        if (from[i] == level) return from + i;
    }
    if (count == near) return nullptr;
    return static_cast<const uint8_t*>(std::memchr(from + near, level, count - near));
}

// The first bit time from t on at which a start bit begins: a space after a
// mark, previous being the level before t. Instead of looking at every bit
// time it lets memchr find the next space, and after a space that is no
// start bit the next mark, before which none can begin. The line repeats,
// so a revolution and a bit without one means NEVER.
uint64_t find_start_bit(const SerialLine& line, uint64_t position, uint8_t previous, uint64_t t) {
    const uint64_t length = line.length;
    const uint64_t span = length + 1;
    uint64_t looked = 0;  // bit times from t known to begin no start bit
    bool after_mark_hunt = false;  // looking for a mark, after a space that was no start bit
    while (looked < span) {
        const uint64_t run = length - position < span - looked ? length - position : span - looked;
        const uint8_t* from = line.bits + position;
        const uint8_t* found = find_level(from, after_mark_hunt ? LINE_MARK : LINE_SPACE, run);
        if (!found) {
            previous = from[run - 1];
            looked += run;
            position += run;
            if (position == length) position = 0;
            continue;
        }
        const auto offset = static_cast<uint64_t>(found - from);
        if (after_mark_hunt) {
            // A mark: the bit time after it may begin a start bit.
            after_mark_hunt = false;
            previous = LINE_MARK;
        } else {
            const uint8_t before = offset == 0 ? previous : from[offset - 1];
            if (before == LINE_MARK) return t + looked + offset;
            after_mark_hunt = true;
            previous = LINE_SPACE;
        }
        looked += offset + 1;
        position += offset + 1;
        if (position == length) position = 0;
    }
    return NEVER;
}

// The bit time of the last sample of a frame that starts at start_bit.
uint64_t last_sample_at(uint64_t start_bit, uint64_t divide, unsigned samples_per_frame) {
    return start_bit + divide / 2 + (samples_per_frame - 1) * divide;
}

// The rest of a frame under way in one go, when its start bit has been
// sampled and its last sample comes before until_bit on this revolution of
// the line: what sampling it a bit time at a time would do, without the
// loop's questions between samples. True when it took the frame; the bit
// time after the last sample is then in next_bit.
bool take_rest_of_frame(Acia6850& acia, const SerialLine& line, const WordFormat& format, uint64_t divide,
                        uint64_t until_bit) {
    const unsigned samples_per_frame = frame_samples(format);
    if (!line.bits || acia.samples == 0 || acia.samples >= samples_per_frame) return false;
    const uint64_t last = last_sample_at(acia.frame_start, divide, samples_per_frame);
    if (last >= until_bit) return false;
    const uint64_t first = acia.frame_start + divide / 2 + acia.samples * divide;
    const uint64_t position = line_position(acia, line, first);
    if (position + (last - first) >= line.length) return false;
    const uint8_t* bits = line.bits + position;
    uint16_t shift = acia.shift;
    uint8_t level = LINE_MARK;
    for (unsigned sample = acia.samples; sample < samples_per_frame; sample++, bits += divide) {
        level = *bits;
        shift = static_cast<uint16_t>(shift | level << sample);
    }
    acia.shift = shift;
    acia.samples = samples_per_frame;
    acia.next_bit = last + 1;
    finish_frame(acia, format);
    acia.hunting = true;
    acia.previous_level = level;
    return true;
}

// The frame's levels, first bit in bit 0: start (space), the data bits
// least significant first, the parity bit, the stop bits (mark).
// $58 (8 bits, even parity, 1 stop) and $A5: 0, 1 0 1 0 0 1 0 1, 0, 1.
AciaFrame transmit_frame(uint8_t control, uint8_t byte, uint64_t start) {
    const WordFormat format = word_format(control);
    const uint16_t data = static_cast<uint16_t>(byte & ((1u << format.data_bits) - 1));
    uint16_t levels = static_cast<uint16_t>(data << 1);
    unsigned length = 1 + format.data_bits;
    if (format.parity != Parity::none) {
        const uint8_t even = even_parity_bit(static_cast<uint8_t>(data));
        const uint8_t parity = format.parity == Parity::even ? even : static_cast<uint8_t>(even ^ 1);
        levels = static_cast<uint16_t>(levels | parity << length);
        length++;
    }
    for (unsigned stop = 0; stop < format.stop_bits; stop++) {
        levels = static_cast<uint16_t>(levels | 1u << length);
        length++;
    }
    return AciaFrame{start, levels, length, clock_divide(control)};
}

uint64_t frame_end(const AciaFrame& frame) { return frame.start + frame.length * frame.divide; }

bool frame_covers(const AciaFrame& frame, uint64_t bit_time) {
    return frame.length > 0 && bit_time >= frame.start && bit_time < frame_end(frame);
}

// A frame still to start is in the data register; once its start bit
// begins, the shift register has it.
bool transmit_register_empty(const Acia6850& acia) {
    return acia.waiting.length == 0 && !(acia.sending.length > 0 && acia.sending.start > acia.transmit_now);
}

}  // namespace

bool acia_in_reset(const Acia6850& acia) {
    return (acia.control & ACIA_DIVIDE_MASK) == ACIA_MASTER_RESET;
}

void acia_write_control(Acia6850& acia, uint8_t value, uint64_t now_bit) {
    const bool was_in_reset = acia_in_reset(acia);
    acia.control = value;
    acia.quiet_until = 0;  // another format or state: the next look receives
    if (acia_in_reset(acia)) {
        acia.full = acia.framing_error = acia.parity_error = false;
        acia.overrun = acia.overrun_pending = false;
        acia.hunting = true;
        acia.next_bit = now_bit;
        // The reset stops the transmitter too: a frame in flight is cut off.
        acia.sending = acia.waiting = AciaFrame{};
        acia.transmit_full = false;
        acia.transmit_busy_until = now_bit;
        return;
    }
    if (was_in_reset) {
        // Leaving reset, the receiver starts listening now and takes the line
        // as idle until then: a space at this moment is a start bit to it.
        acia.next_bit = now_bit;
        acia.hunting = true;
        acia.previous_level = LINE_MARK;
    }
}

uint8_t acia_status(const Acia6850& acia) {
    if (acia_in_reset(acia)) return 0;
    uint8_t status = transmit_register_empty(acia) && !acia.transmit_full ? ACIA_STATUS_TRANSMIT_EMPTY : 0;
    if (acia.full) status |= ACIA_STATUS_RECEIVE_FULL;
    if (acia.framing_error) status |= ACIA_STATUS_FRAMING_ERROR;
    if (acia.overrun) status |= ACIA_STATUS_OVERRUN;
    if (acia.parity_error) status |= ACIA_STATUS_PARITY_ERROR;
    return status;
}

uint8_t acia_read_data(Acia6850& acia) {
    if (acia.overrun_pending) {
        acia.overrun_pending = false;
        acia.overrun = true;
        return acia.data;
    }
    acia.full = false;
    acia.overrun = false;
    return acia.data;
}

void acia_receive(Acia6850& acia, const SerialLine& line, uint64_t until_bit) {
    if (until_bit <= acia.next_bit) return;
    if (acia_in_reset(acia)) {
        acia.next_bit = until_bit;
        acia.quiet_until = NEVER;
        return;
    }
    const WordFormat format = word_format(acia.control);
    const unsigned samples_per_frame = frame_samples(format);
    const uint64_t divide = CLOCK_DIVIDES[acia.control & ACIA_DIVIDE_MASK];
    uint64_t t = acia.next_bit;
    uint64_t next_start = NEVER;  // where the hunt at until_bit ends, once known
    bool start_known = false;
    while (t < until_bit) {
        if (acia.hunting) {
            if (!line.bits) {
                acia.previous_level = LINE_MARK;
                start_known = true;
                break;
            }
            // A start bit is a mark followed by a space.
            const uint64_t start = find_start_bit(line, line_position(acia, line, t), acia.previous_level, t);
            if (start >= until_bit) {
                // The level the hunt saw last, as a bit-by-bit hunt would leave it.
                acia.previous_level = line.bits[line_position(acia, line, until_bit - 1)];
                next_start = start;
                start_known = true;
                t = until_bit;
                break;
            }
            acia.previous_level = LINE_MARK;  // the level before the start bit
            t = start;
            acia.hunting = false;
            acia.frame_start = t;
            acia.samples = 0;
            acia.shift = 0;
        }
        if (take_rest_of_frame(acia, line, format, divide, until_bit)) {
            t = acia.next_bit;
            continue;
        }
        // Each bit is sampled in the middle of its receive clock period.
        const uint64_t sample_at = acia.frame_start + divide / 2 + acia.samples * divide;
        if (sample_at >= until_bit) break;
        const uint8_t level = line.bits ? line.bits[line_position(acia, line, sample_at)] : LINE_MARK;
        acia.shift = static_cast<uint16_t>(acia.shift | level << acia.samples);
        acia.samples++;
        t = sample_at + 1;
        if (acia.samples == 1 && level == LINE_MARK) {
            acia.hunting = true;  // the space was too short to be a start bit
            acia.previous_level = LINE_MARK;
        } else if (acia.samples >= samples_per_frame) {
            // ">=": a program may shorten the word format in the middle of a
            // frame; the frame then ends with the samples it already has.
            finish_frame(acia, format);
            acia.hunting = true;
            acia.previous_level = level;
        }
    }
    acia.next_bit = until_bit;
    // When the next frame can end, for readers that look in between.
    acia.quiet_line = line.bits;
    acia.quiet_length = line.length;
    if (!acia.hunting) {
        acia.quiet_until = last_sample_at(acia.frame_start, divide, samples_per_frame);
        return;
    }
    if (!start_known && line.bits) {
        next_start = find_start_bit(line, line_position(acia, line, until_bit), acia.previous_level, until_bit);
    }
    acia.quiet_until = next_start == NEVER ? NEVER : last_sample_at(next_start, divide, samples_per_frame);
}

void acia_transmit_to(Acia6850& acia, uint64_t now_bit) {
    if (now_bit > acia.transmit_now) acia.transmit_now = now_bit;
    while (acia.sending.length > 0 && frame_end(acia.sending) <= acia.transmit_now) {
        acia.sending = acia.waiting;
        acia.waiting = AciaFrame{};
    }
}

void acia_send(Acia6850& acia, uint8_t value, uint64_t now_bit) {
    acia_transmit_to(acia, now_bit);
    if (acia_in_reset(acia)) return;
    acia.bytes_written++;
    if (acia.sending.length == 0 || acia.sending.start > acia.transmit_now) {
        // Idle, or the byte before has not reached the shift register yet and is replaced.
        acia.sending = transmit_frame(acia.control, value, acia.transmit_now + 1);
    } else {
        acia.waiting = transmit_frame(acia.control, value, frame_end(acia.sending));
    }
}

uint8_t acia_transmit_level(const Acia6850& acia, uint64_t bit_time) {
    if ((acia.control & ACIA_TRANSMIT_CONTROL_MASK) == ACIA_TRANSMIT_BREAK && !acia_in_reset(acia)) return LINE_SPACE;
    for (const AciaFrame* frame : {&acia.sending, &acia.waiting}) {
        if (frame_covers(*frame, bit_time)) {
            return static_cast<uint8_t>((frame->levels >> ((bit_time - frame->start) / frame->divide)) & 1);
        }
    }
    return LINE_MARK;
}

void acia_take_byte(Acia6850& acia, uint8_t byte) {
    if (acia_in_reset(acia)) return;
    const WordFormat format = word_format(acia.control);
    store_frame(acia, static_cast<uint8_t>(byte & ((1u << format.data_bits) - 1)), false, false);
}

uint64_t acia_receive_ticks(const Acia6850& acia) {
    const uint64_t divide = clock_divide(acia.control);
    return (frame_samples(word_format(acia.control)) - 1) * divide + divide / 2;
}

bool acia_write_data(Acia6850& acia, uint8_t value, uint64_t now_tick) {
    if (acia_in_reset(acia)) return false;
    if (!acia.transmit_full && now_tick >= acia.transmit_busy_until) {
        acia.transmit_busy_until = now_tick + transmit_ticks(acia.control);
        return true;
    }
    acia.transmit_full = true;
    acia.transmit_data = value;
    return false;
}

bool acia_transmit_next(Acia6850& acia, uint64_t now_tick, uint8_t& byte) {
    if (!acia.transmit_full || now_tick < acia.transmit_busy_until) return false;
    // The shift register takes the waiting byte the moment its frame ends.
    acia.transmit_busy_until += transmit_ticks(acia.control);
    acia.transmit_full = false;
    byte = acia.transmit_data;
    return true;
}
