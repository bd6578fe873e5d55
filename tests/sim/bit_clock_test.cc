// The bit clock's running cursor gives the same bit times as the plain
// division at every cycle, whichever way and however far the cycles move.
#include "sim/bit_clock.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(BitClock, TheCursorAgreesWithTheDivisionAtEveryCycle) {
    const struct {
        uint64_t rate, hz;
    } clocks[] = {
        {125000, 983040}, {250000, 983040}, {250000, 1966080}, {500000, 1966080},
        {125000, 1000003}, {983040, 983040}, {1, 7}, {7, 1},
    };
    std::mt19937_64 random(2026);
    for (const auto& clock : clocks) {
        SCOPED_TRACE(std::to_string(clock.rate) + " per " + std::to_string(clock.hz));
        ScaledCursor cursor = scaled_cursor(clock.rate, clock.hz);
        uint64_t cycle = 0;
        for (int look = 0; look < 20000; look++) {
            // Polls a few cycles apart mostly; now and then a long wait, a
            // step back (a new run) or a jump far into the count.
            switch (random() % 16) {
            case 0: cycle += random() % (3 * clock.hz); break;
            case 1: cycle -= random() % (cycle + 1); break;
            case 2: cycle = random() >> (random() % 64); break;
            default: cycle += random() % 40;
            }
            const uint64_t expected = cycle < (uint64_t{1} << 40) ? cycle * clock.rate / clock.hz
                                                                   : scaled_floor(cycle, clock.rate, clock.hz);
            ASSERT_EQ(scaled_cursor_at(cursor, cycle), expected) << "at cycle " << cycle;
        }
    }
}

}  // namespace
