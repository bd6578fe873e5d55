// Emulated time: the CPU's cycle count is the one clock, and the disk's bit
// times are derived from it exactly, so nothing drifts however long a run.
#pragma once

#include <cstdint>

struct BitClock {
    uint64_t cpu_hz = 0;    // > 0
    uint64_t bit_rate = 0;  // serial bits per second, > 0
};

// floor(cycles * bit_rate / cpu_hz) without overflow: cycles = q * hz + r
// gives q * rate + floor(r * rate / hz), and r * rate stays below hz * rate.
inline uint64_t scaled_floor(uint64_t cycles, uint64_t rate, uint64_t hz) {
    return (cycles / hz) * rate + (cycles % hz) * rate / hz;
}

// The bit time under the head at this cycle.
inline uint64_t bit_time_at(const BitClock& clock, uint64_t cycles) {
    return scaled_floor(cycles, clock.bit_rate, clock.cpu_hz);
}

// How many bit times have had their middle pass by this cycle, which is when
// a receiver clocked at the bit rate samples them: floor(position + 1/2).
inline uint64_t bits_sampled_by(const BitClock& clock, uint64_t cycles) {
    return (scaled_floor(cycles, 2 * clock.bit_rate, clock.cpu_hz) + 1) / 2;
}

// scaled_floor for a caller whose cycles mostly move forward by a little, as
// the CPU's do between two looks at a device: it keeps the quotient and the
// remainder of cycle * rate / hz, so that a step costs a multiply and a
// compare or two instead of two divisions.
// Invariant: quotient * hz + remainder == cycle * rate, remainder < hz, so
// scaled_cursor_at(cursor, c) == scaled_floor(c, rate, hz) for every c.
struct ScaledCursor {
    uint64_t rate = 0;
    uint64_t hz = 1;  // > 0
    uint64_t cycle = 0;
    uint64_t quotient = 0;
    uint64_t remainder = 0;
};

inline ScaledCursor scaled_cursor(uint64_t rate, uint64_t hz) {
    ScaledCursor cursor;
    cursor.rate = rate;
    cursor.hz = hz;
    return cursor;
}

inline uint64_t scaled_cursor_at(ScaledCursor& cursor, uint64_t cycles) {
    // Subtractions stand in for the division while the step spans fewer than
    // SUBTRACTIONS units of rate (16 cycles at 1 MHz and 250 kbit/s: most
    // polls); a longer step divides, and one of a second or more, or back in
    // time, starts afresh (which also keeps step * rate from overflowing).
    constexpr uint64_t SUBTRACTIONS = 4;
    const uint64_t step = cycles - cursor.cycle;
    if (cycles < cursor.cycle || step >= cursor.hz) {
        cursor.cycle = cycles;
        cursor.quotient = scaled_floor(cycles, cursor.rate, cursor.hz);
        cursor.remainder = (cycles % cursor.hz) * cursor.rate % cursor.hz;
        return cursor.quotient;
    }
    uint64_t remainder = cursor.remainder + step * cursor.rate;  // below hz * (rate + 1)
    uint64_t quotient = cursor.quotient;
    if (remainder >= SUBTRACTIONS * cursor.hz) {
        quotient += remainder / cursor.hz;
        remainder %= cursor.hz;
    } else {
        while (remainder >= cursor.hz) {
            remainder -= cursor.hz;
            quotient++;
        }
    }
    cursor.cycle = cycles;
    cursor.quotient = quotient;
    cursor.remainder = remainder;
    return quotient;
}

inline double seconds_at(const BitClock& clock, uint64_t cycles) {
    return static_cast<double>(cycles) / static_cast<double>(clock.cpu_hz);
}
