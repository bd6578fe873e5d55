// The ACIA's receiver on a line given bit by bit: framing, status flags,
// overruns, master reset, and listening from the middle of a frame.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sim/acia6850.h"

namespace {

constexpr uint8_t CONFIGURE = 0x58;  // divide by 1, 8 bits, even parity, 1 stop bit
constexpr uint8_t RESET = 0x03;

// A line written as text: '1' mark, '0' space, anything else ignored.
std::vector<uint8_t> line_bits(const std::string& text) {
    std::vector<uint8_t> bits;
    for (char c : text) {
        if (c == '0' || c == '1') bits.push_back(static_cast<uint8_t>(c - '0'));
    }
    return bits;
}

SerialLine line_of(const std::vector<uint8_t>& bits) { return SerialLine{bits.data(), bits.size()}; }

Acia6850 configured_at(uint64_t bit) {
    Acia6850 acia;
    acia_write_control(acia, RESET, bit);
    acia_write_control(acia, CONFIGURE, bit);
    return acia;
}

// Frames written longhand: start, d0..d7, parity, stop.
const char* const FRAME_76 = "0 01101110 1 1";  // $76: five ones, parity 1
const char* const FRAME_01 = "0 10000000 1 1";
const char* const FRAME_FF = "0 11111111 0 1";

TEST(Acia6850, AByteArrivesWithTheMiddleOfItsStopBit) {
    const std::vector<uint8_t> bits = line_bits(std::string("11111") + FRAME_76 + "1111111111");
    const SerialLine line = line_of(bits);
    Acia6850 acia = configured_at(0);
    acia_receive(acia, line, 15);  // the start bit is bit 5, the stop bit bit 15
    EXPECT_EQ(acia_status(acia) & ACIA_STATUS_RECEIVE_FULL, 0);
    acia_receive(acia, line, 16);
    EXPECT_EQ(acia_status(acia), ACIA_STATUS_RECEIVE_FULL | ACIA_STATUS_TRANSMIT_EMPTY);
    EXPECT_EQ(acia_read_data(acia), 0x76);
    EXPECT_EQ(acia_status(acia), ACIA_STATUS_TRANSMIT_EMPTY);
    EXPECT_EQ(acia.frames, 1u);
}

TEST(Acia6850, StatusFlagsPerFrame) {
    struct Case {
        const char* name;
        const char* frame;
        uint8_t byte;
        uint8_t flags;  // besides "received" and "transmit empty"
    } cases[] = {
        {"good", FRAME_01, 0x01, 0},
        {"wrong parity", "0 10000000 0 1", 0x01, ACIA_STATUS_PARITY_ERROR},
        {"no stop bit (a break)", "0 00000000 0 0", 0x00, ACIA_STATUS_FRAMING_ERROR},
        {"both", "0 11000000 1 0", 0x03, ACIA_STATUS_PARITY_ERROR | ACIA_STATUS_FRAMING_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bits = line_bits(std::string("11") + c.frame + "11111111111111");
        Acia6850 acia = configured_at(0);
        acia_receive(acia, line_of(bits), bits.size());
        EXPECT_EQ(acia_status(acia), ACIA_STATUS_RECEIVE_FULL | ACIA_STATUS_TRANSMIT_EMPTY | c.flags);
        EXPECT_EQ(acia_read_data(acia), c.byte);
    }
}

TEST(Acia6850, AFrameThatFindsTheRegisterFullIsLost) {
    const std::vector<uint8_t> bits = line_bits(std::string("1") + FRAME_76 + FRAME_01 + FRAME_FF + "111");
    const SerialLine line = line_of(bits);
    Acia6850 acia = configured_at(0);
    acia_receive(acia, line, 1 + 22 + 1);  // two frames, nobody reading
    // The MC6850 shows the overrun only after the byte before it is read;
    // "byte received" stays set until the read that clears the overrun.
    EXPECT_EQ(acia_status(acia), ACIA_STATUS_RECEIVE_FULL | ACIA_STATUS_TRANSMIT_EMPTY);
    EXPECT_EQ(acia.frames_lost, 1u);
    EXPECT_EQ(acia_read_data(acia), 0x76);  // the first stays, the second is gone
    EXPECT_EQ(acia_status(acia), ACIA_STATUS_RECEIVE_FULL | ACIA_STATUS_TRANSMIT_EMPTY | ACIA_STATUS_OVERRUN);
    EXPECT_EQ(acia_read_data(acia), 0x76);
    EXPECT_EQ(acia_status(acia), ACIA_STATUS_TRANSMIT_EMPTY);
    acia_receive(acia, line, bits.size());
    EXPECT_EQ(acia_read_data(acia), 0xFF);  // the third arrives normally
    EXPECT_EQ(acia.frames_lost, 1u);
    EXPECT_EQ(acia.frames, 3u);
}

TEST(Acia6850, MasterResetReceivesNothing) {
    const std::vector<uint8_t> bits = line_bits(std::string("1") + FRAME_76 + "1" + FRAME_01 + "1111");
    const SerialLine line = line_of(bits);

    Acia6850 fresh;  // comes up held in reset
    acia_receive(fresh, line, bits.size());
    EXPECT_EQ(acia_status(fresh), 0);
    EXPECT_EQ(fresh.frames, 0u);

    // A reset in the middle of the first frame drops it; configured again
    // before the second, the receiver takes the second.
    Acia6850 acia = configured_at(0);
    acia_receive(acia, line, 6);
    acia_write_control(acia, RESET, 6);
    acia_receive(acia, line, 12);
    EXPECT_EQ(acia_status(acia), 0);
    acia_write_control(acia, CONFIGURE, 12);
    acia_receive(acia, line, bits.size());
    EXPECT_EQ(acia.frames, 1u);
    EXPECT_EQ(acia_read_data(acia), 0x01);
}

TEST(Acia6850, ListeningFromTheMiddleOfAFrameMisframes) {
    // $FF $FF back to back, the receiver configured at bit 2 (data bit 1 of
    // the first frame). The first space it sees is the parity bit at 9, so
    // its frame is bits 9-19: d0 = bit 10 (the stop bit, 1), d1 = bit 11
    // (the next start bit, 0), d2-d7 = bits 12-17 (ones): $FD, parity
    // sample bit 18 = 1, right for $FD's seven ones, stop sample bit 19 = 1.
    const std::vector<uint8_t> bits = line_bits(std::string(FRAME_FF) + FRAME_FF + "11111111111111");
    const SerialLine line = line_of(bits);
    Acia6850 acia = configured_at(2);
    acia_receive(acia, line, 20);
    EXPECT_EQ(acia_status(acia), ACIA_STATUS_RECEIVE_FULL | ACIA_STATUS_TRANSMIT_EMPTY);
    EXPECT_EQ(acia_read_data(acia), 0xFD);
    // Next it takes the second frame's parity bit (20) for a start bit:
    // d0 = bit 21 (stop, 1), the rest idle ones: $FF, whose even parity bit
    // would be 0, but bit 29 is a 1.
    acia_receive(acia, line, bits.size());
    EXPECT_EQ(acia_status(acia), ACIA_STATUS_RECEIVE_FULL | ACIA_STATUS_TRANSMIT_EMPTY | ACIA_STATUS_PARITY_ERROR);
    EXPECT_EQ(acia_read_data(acia), 0xFF);
}

TEST(Acia6850, AShorterWordFormatMidFrameEndsTheFrame) {
    // 8E1 frames take 11 samples, 8N1 frames 10. Switched after 10 samples
    // of a $76 frame, the receiver ends that frame at the next sample and
    // hears the following 8N1 frame as usual.
    constexpr uint8_t EIGHT_BITS_NO_PARITY = 0x54;  // divide by 1, 8N1
    const std::vector<uint8_t> bits = line_bits(std::string("11111") + FRAME_76 + "1111" + "0 10000000 1" + "1111");
    const SerialLine line = line_of(bits);
    Acia6850 acia = configured_at(0);
    acia_receive(acia, line, 15);  // samples at bits 5 to 14
    acia_write_control(acia, EIGHT_BITS_NO_PARITY, 15);
    acia_receive(acia, line, bits.size());
    EXPECT_EQ(acia.frames, 2u);
}

TEST(Acia6850, AnIdleLineGivesNothing) {
    Acia6850 acia = configured_at(0);
    acia_receive(acia, SerialLine{}, 100000);
    EXPECT_EQ(acia.frames, 0u);
    EXPECT_EQ(acia_status(acia), ACIA_STATUS_TRANSMIT_EMPTY);
}

TEST(Acia6850, DivideBySixteenSamplesMidBit) {
    // Each bit of the frame lasts 16 line bits; a 3-bit glitch of space on
    // the idle line before it is no start bit.
    std::string text = "1111111111111111" "0001111111111111" "1111111111111111";
    for (char c : std::string(FRAME_76)) {
        if (c == '0' || c == '1') text += std::string(16, c);
    }
    text += std::string(32, '1');
    const std::vector<uint8_t> bits = line_bits(text);
    Acia6850 acia;
    acia_write_control(acia, RESET, 0);
    acia_write_control(acia, CONFIGURE | 0x01, 0);
    acia_receive(acia, line_of(bits), bits.size());
    EXPECT_EQ(acia.frames, 1u);
    EXPECT_EQ(acia_read_data(acia), 0x76);
}

TEST(Acia6850, SevenBitWordsAndOddParity) {
    const uint8_t seven_odd = 0x0C;  // control bits 4-2 = 011: 7 bits, odd parity, 1 stop bit
    // $41 in 7 bits: 1000001, two ones, odd parity bit 1.
    const std::vector<uint8_t> bits = line_bits("11 0 1000001 1 1 1111");
    Acia6850 acia;
    acia_write_control(acia, RESET, 0);
    acia_write_control(acia, seven_odd, 0);
    acia_receive(acia, line_of(bits), bits.size());
    EXPECT_EQ(acia_status(acia), ACIA_STATUS_RECEIVE_FULL | ACIA_STATUS_TRANSMIT_EMPTY);
    EXPECT_EQ(acia_read_data(acia), 0x41);
}

TEST(Acia6850, TheOnlyStartBitOfANewLineIsFoundAWholeRevolutionOn) {
    // The head moves from a track of spaces to one whose single start bit is
    // where the head lands: heard with the old track's space before it, it is
    // no start bit then, but it is one revolution later.
    const std::vector<uint8_t> spaces(13, LINE_SPACE);
    const std::vector<uint8_t> one_start = line_bits("0 111111111111");
    Acia6850 acia = configured_at(0);
    acia_receive(acia, line_of(spaces), 26);
    EXPECT_EQ(acia.previous_level, LINE_SPACE);
    acia_receive(acia, line_of(one_start), 40);  // in one look
    EXPECT_FALSE(acia.hunting);
    EXPECT_EQ(acia.frame_start, 39u);
}

// The receiver looked at one bit time after another, as plainly as it can be
// written: the model the receiver's skipping from one possible start bit to
// the next must match in every state it can be caught in.
struct PlainReceiver {
    uint64_t divide;
    unsigned samples_per_frame;
    uint8_t data_mask;
    uint64_t t = 0;
    bool hunting = true;
    uint8_t previous = LINE_MARK;
    uint64_t frame_start = 0;
    unsigned samples = 0;
    uint16_t shift = 0;
    uint64_t frames = 0;
    // The data register: the first frame since it was last read.
    bool holding = false;
    uint8_t held = 0;

    void run(const std::vector<uint8_t>& bits, uint64_t until) {
        for (; t < until; t++) {
            const uint8_t level = bits[t % bits.size()];
            if (hunting) {
                if (!(previous == LINE_MARK && level == LINE_SPACE)) {
                    previous = level;
                    continue;
                }
                hunting = false;
                frame_start = t;
                samples = 0;
                shift = 0;
            }
            if (t != frame_start + divide / 2 + samples * divide) continue;
            shift = static_cast<uint16_t>(shift | level << samples);
            samples++;
            if (samples == 1 && level == LINE_MARK) {
                hunting = true;
                previous = LINE_MARK;
            } else if (samples == samples_per_frame) {
                frames++;
                if (!holding) held = static_cast<uint8_t>((shift >> 1) & data_mask);
                holding = true;
                hunting = true;
                previous = level;
            }
        }
    }
};

// Lines of every sort the disk gives and some it does not: frames, long
// runs of either level, noise, and lengths from one bit up.
std::vector<uint8_t> random_line(std::mt19937& random) {
    std::vector<uint8_t> bits;
    const size_t length = 1 + random() % 400;
    while (bits.size() < length) {
        switch (random() % 4) {
        case 0: {
            uint8_t frame[SERIAL_FRAME_BITS];
            encode_serial_frame(static_cast<uint8_t>(random()), frame);
            bits.insert(bits.end(), frame, frame + SERIAL_FRAME_BITS);
            break;
        }
        case 1: bits.insert(bits.end(), random() % 60, LINE_MARK); break;
        case 2: bits.insert(bits.end(), random() % 60, LINE_SPACE); break;
        default:
            for (unsigned i = random() % 20; i > 0; i--) bits.push_back(static_cast<uint8_t>(random() & 1));
        }
    }
    bits.resize(length);
    return bits;
}

TEST(Acia6850, SkippingToTheNextStartBitOrFrameEndMatchesLookingAtEveryBitTime) {
    std::mt19937 random(6850);
    const struct {
        uint8_t control;
        uint64_t divide;
        unsigned samples;
    } formats[] = {{CONFIGURE, 1, 11}, {CONFIGURE | 0x01, 16, 11}, {0x0C, 1, 10}};
    for (int round = 0; round < 600; round++) {
        // Two lines, as when the head steps from one track to another between looks.
        const std::vector<uint8_t> lines[2] = {random_line(random), random_line(random)};
        const auto& format = formats[round % 3];
        SCOPED_TRACE("round " + std::to_string(round));
        Acia6850 acia;
        acia_write_control(acia, RESET, 0);
        acia_write_control(acia, format.control, 0);
        PlainReceiver plain{format.divide, format.samples, static_cast<uint8_t>(format.samples == 11 ? 0xFF : 0x7F)};
        // A reader that leaves the bits for later while acia_quiet_before
        // says nothing can show, as the machine's polls do; when the line
        // changes it receives up to the change first.
        Acia6850 lazy = acia;
        const std::vector<uint8_t>* lazy_line = &lines[0];
        uint64_t until = 0;
        uint64_t until_before = 0;
        for (int look = 0; look < 40; look++) {
            // Looks a bit time apart, a few apart, and revolutions apart.
            const std::vector<uint8_t>& bits = lines[look < 20 ? 0 : random() % 2];
            const uint64_t spans[] = {1, 1 + random() % 16, 1 + random() % (3 * bits.size()), 1 + random() % (20 * bits.size())};
            until += spans[random() % 4];
            if (&bits != lazy_line) acia_receive(lazy, line_of(*lazy_line), until_before);
            lazy_line = &bits;
            const uint64_t until_before_look = until_before;
            until_before = until;
            if (!acia_quiet_before(lazy, line_of(bits), until)) acia_receive(lazy, line_of(bits), until);
            acia_receive(acia, line_of(bits), until);
            plain.run(bits, until);
            ASSERT_EQ(acia_status(lazy), acia_status(acia)) << "from " << until_before_look << " to " << until;
            ASSERT_EQ(lazy.frames, acia.frames);
            ASSERT_EQ(acia.hunting, plain.hunting) << "at bit time " << until;
            ASSERT_EQ(acia.previous_level, plain.previous) << "at bit time " << until;
            ASSERT_EQ(acia.frames, plain.frames) << "at bit time " << until;
            if (!acia.hunting) {
                ASSERT_EQ(acia.frame_start, plain.frame_start) << "at bit time " << until;
                ASSERT_EQ(acia.samples, plain.samples) << "at bit time " << until;
                ASSERT_EQ(acia.shift, plain.shift) << "at bit time " << until;
            }
            ASSERT_EQ(acia.full, plain.holding) << "at bit time " << until;
            if (acia.full) {
                ASSERT_EQ(acia_read_data(acia), plain.held) << "at bit time " << until;
                ASSERT_EQ(acia_read_data(lazy), plain.held) << "at bit time " << until;
                if (acia.full) acia_read_data(acia);  // the overrun shown, the same byte again
                if (lazy.full) acia_read_data(lazy);
                plain.holding = false;
            }
        }
    }
}

// The transmitter's line, bit times from..to-1, as text.
std::string sent(const Acia6850& acia, uint64_t from, uint64_t to) {
    std::string text;
    for (uint64_t t = from; t < to; t++) text += static_cast<char>('0' + acia_transmit_level(acia, t));
    return text;
}

bool transmit_empty(const Acia6850& acia) { return (acia_status(acia) & ACIA_STATUS_TRANSMIT_EMPTY) != 0; }

TEST(Acia6850, TheTransmitterSendsFramesBackToBackAndShowsWhenItCanTakeTheNext) {
    Acia6850 acia = configured_at(100);
    acia_transmit_to(acia, 100);
    EXPECT_TRUE(transmit_empty(acia));
    acia_send(acia, 0x76, 100);  // the frame starts at the next bit time
    EXPECT_FALSE(transmit_empty(acia));
    acia_transmit_to(acia, 101);       // in the shift register: the data register is free
    EXPECT_TRUE(transmit_empty(acia));
    acia_send(acia, 0x01, 103);  // waits for the first frame's end
    EXPECT_FALSE(transmit_empty(acia));
    acia_transmit_to(acia, 111);
    EXPECT_FALSE(transmit_empty(acia));
    acia_transmit_to(acia, 112);
    EXPECT_TRUE(transmit_empty(acia));
    EXPECT_EQ(sent(acia, 112, 125), "0100000001111");
    // Bit times 101-111 were $76's, however late they are looked at from 103 on.
    Acia6850 again = configured_at(100);
    acia_send(again, 0x76, 100);
    acia_send(again, 0x01, 101);
    EXPECT_EQ(sent(again, 100, 125), "1" + std::string("0011011101") + "1" + "0100000001" + "1" + "11");
}

TEST(Acia6850, TheTransmitLineIdlesResetsAndBreaks) {
    struct Case {
        const char* name;
        uint8_t control;
        bool reset_mid_frame;
        const char* line;  // bit times 10-22 after $A5 written at bit time 10
    };
    const Case cases[] = {
        {"8 bits, even parity, 1 stop", 0x58, false, "1010100101011"},
        {"8 bits, no parity, 2 stop bits", 0x50, false, "1010100101111"},
        {"7 bits, odd parity, 1 stop", 0x4C, false, "1010100100111"},  // $25: three ones, parity 0
        {"a master reset cuts the frame off", 0x58, true, "1010111111111"},
        {"a break holds the line at space", 0x78, false, "0000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Acia6850 acia;
        acia_write_control(acia, RESET, 0);
        acia_write_control(acia, c.control, 0);
        acia_send(acia, 0xA5, 10);
        std::string line = sent(acia, 10, 15);
        if (c.reset_mid_frame) {
            acia_transmit_to(acia, 15);
            acia_write_control(acia, RESET, 15);
        }
        line += sent(acia, 15, 23);
        EXPECT_EQ(line, c.line);
    }
}

}  // namespace
