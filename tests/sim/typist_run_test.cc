// The typist on the whole machine, with small hand-assembled programs:
// a key goes down at the program's first read (a write is no look), a
// program that polls seldom sees each key once, and a program with an
// auto-repeat of its own does not repeat a key typed at the default pace.
#include <gtest/gtest.h>

#include <memory>

#include "disk/boot_disk_facts.h"
#include "format/signal_encoder.h"
#include "image/image_builder.h"
#include "sim/boot_run.h"

namespace {

constexpr uint16_t LOAD = 0x0300;
constexpr size_t VIDEO_FIRST = 0;   // $D000 in the report's video memory
constexpr size_t VIDEO_SECOND = 1;  // $D001
constexpr uint8_t BLANK = 0x20;

DiskSignal disk_of(const ProgramBytes& program) {
    const DiskGeometry& geometry = geometry_for(DiskFormat::mini);
    ImageOptions options;
    options.load_address = LOAD;
    DiskImage image;
    EXPECT_TRUE(allocate_image(geometry, image));
    build_image(options, geometry, program, image);
    SignalLayoutReport layout;
    return image_to_signal(geometry, image.bytes.get(), default_signal_timing(DiskFormat::mini), layout);
}

BootReport boot_typing(const ProgramBytes& program, const char* keys, double key_ms, double run_ms) {
    BootSettings settings = default_boot_settings(DiskFormat::mini);
    std::string error;
    EXPECT_TRUE(parse_typed_text(keys, settings.bench.keys, error)) << error;
    settings.bench.key_ms = key_ms;
    settings.run_ms = run_ms;
    const DiskSignal disk = disk_of(program);
    BootReport report = simulate_boot(disk, settings);
    EXPECT_EQ(report.outcome, BootOutcome::started);
    return report;
}

// About 2 s at 983040 Hz, counted in $F0: 6 times (LDY 2, 256 times (LDX 2,
// 256 x (DEX 2 + BNE 3) - 1, DEY 2, BNE 3) - 1, DEC 5, BNE 3) - 1
// = 6 x 329225 - 1 = 1975349 cycles, with LDA #6 and STA $F0 (5) before it.
constexpr uint64_t DELAY_CYCLES = 5 + 6 * 329225 - 1;

ProgramBytes two_second_delay() {
    return {
        0xA9, 0x06,  // LDA #6
        0x85, 0xF0,  // STA $F0
        0xA0, 0x00,  // OUTER LDY #0
        0xA2, 0x00,  // MID   LDX #0
        0xCA,        // IN    DEX
        0xD0, 0xFD,  //       BNE IN
        0x88,        //       DEY
        0xD0, 0xF8,  //       BNE MID
        0xC6, 0xF0,  //       DEC $F0
        0xD0, 0xF2,  //       BNE OUTER
    };
}

ProgramBytes join(std::initializer_list<ProgramBytes> parts) {
    ProgramBytes all;
    for (const ProgramBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The first instruction stores to $DF00 (the keyboard: a write) or to
// $D000 (the screen), both 4 cycles; 2 s later the program selects rows
// 1-7 (LDA #$01, STA $DF00: 6 cycles; row 0 holds the shift lock, down) and reads the keyboard once, on the
// fourth cycle of its LDA $DF00.
TEST(TypistRun, AKeyGoesDownAtTheFirstReadNotAWrite) {
    for (const bool writes_keyboard : {true, false}) {
        SCOPED_TRACE(writes_keyboard ? "writes $DF00 first" : "writes the screen first");
        const ProgramBytes program = join({
            {0x8D, 0x00, static_cast<uint8_t>(writes_keyboard ? 0xDF : 0xD0)},  // STA $DF00 or $D000
            two_second_delay(),
            {0xA9, 0x01, 0x8D, 0x00, 0xDF},  // LDA #$01, STA $DF00
            {0xAD, 0x00, 0xDF},              // LDA $DF00
            {0x4C, 0x00, 0x00},              // HALT JMP HALT (patched below)
        });
        ProgramBytes patched = program;
        const auto halt = static_cast<uint16_t>(LOAD + program.size() - 3);
        patched[program.size() - 2] = halt & 0xFF;
        patched[program.size() - 1] = halt >> 8;
        const BootReport report = boot_typing(patched, "A", 50, 3000);
        ASSERT_EQ(report.key_cycles.size(), 1u);
        const uint64_t read = report.end_cycle + 4 + DELAY_CYCLES + 6 + 3;
        EXPECT_GE(report.key_cycles[0], read - 1);
        EXPECT_LE(report.key_cycles[0], read + 1);
        EXPECT_EQ(report.key_seen_cycles, report.key_cycles) << "every row selected: the read sees it";
    }
}

// Polls every 2 s and counts the polls that find a key down in $D000.
// A is seen at the first poll; it is up at the second, where B, long due,
// goes down and is seen; at the third B is up. Each key is seen once.
TEST(TypistRun, AProgramThatPollsSeldomSeesEachKeyOnce) {
    ProgramBytes program = join({
        two_second_delay(),                          // 0300 LOOP
        {0xA9, 0x01, 0x8D, 0x00, 0xDF},                  //      LDA #$01, STA $DF00
        {0xAD, 0x00, 0xDF},                              //      LDA $DF00
        {0xC9, 0xFF},                                    //      CMP #$FF
        {0xF0, 0x03},                                    //      BEQ +3
        {0xEE, 0x00, 0xD0},                              //      INC $D000
        {0x4C, LOAD & 0xFF, LOAD >> 8},                  //      JMP LOOP
    });
    const BootReport report = boot_typing(program, "AB", 50, 7000);
    EXPECT_EQ(report.key_cycles.size(), 2u);
    EXPECT_EQ(report.key_seen_cycles.size(), 2u);
    ASSERT_FALSE(report.video.empty());
    EXPECT_EQ(report.video[VIDEO_FIRST], BLANK + 2);
}

// Polls about every 1.3 ms (a 1281-cycle wait and the poll); a key that
// comes down counts in $D000, and one held for 200 polls (about 266 ms)
// repeats, counted in $D001, as keyboard routines with auto-repeat do.
const ProgramBytes REPEATING_PROGRAM = {
    0xA2, 0x00,        // 0300       LDX #0        ; polls the key has been down
    0xA0, 0x00,        // 0302 POLL  LDY #0
    0x88,              // 0304 WAIT  DEY
    0xD0, 0xFD,        // 0305       BNE WAIT
    0xA9, 0x01,        // 0307       LDA #$01      ; rows 1-7, not the shift lock's
    0x8D, 0x00, 0xDF,  // 0309       STA $DF00
    0xAD, 0x00, 0xDF,  // 030C       LDA $DF00
    0xC9, 0xFF,        // 030F       CMP #$FF
    0xF0, 0x14,        // 0311       BEQ UP
    0xE8,              // 0313       INX
    0xE0, 0x01,        // 0314       CPX #1
    0xD0, 0x03,        // 0316       BNE HELD
    0xEE, 0x00, 0xD0,  // 0318       INC $D000     ; a new key
    0xE0, 0xC8,        // 031B HELD  CPX #200
    0xD0, 0xE3,        // 031D       BNE POLL
    0xEE, 0x01, 0xD0,  // 031F       INC $D001     ; a repeat
    0xA2, 0x01,        // 0322       LDX #1
    0x4C, 0x02, 0x03,  // 0324       JMP POLL
    0xA2, 0x00,        // 0327 UP    LDX #0
    0x4C, 0x02, 0x03,  // 0329       JMP POLL
};

TEST(TypistRun, AKeyTypedAtTheDefaultPaceDoesNotRepeat) {
    const BootReport report = boot_typing(REPEATING_PROGRAM, "AB", 50, 1000);
    EXPECT_EQ(report.key_cycles.size(), 2u);
    ASSERT_FALSE(report.video.empty());
    EXPECT_EQ(report.video[VIDEO_FIRST], BLANK + 2) << "each key once";
    EXPECT_EQ(report.video[VIDEO_SECOND], BLANK) << "no repeat";

    // The program does repeat a key held for a second: the test can fail.
    const BootReport held = boot_typing(REPEATING_PROGRAM, "A", 1000, 1500);
    EXPECT_EQ(held.video[VIDEO_FIRST], BLANK + 1);
    EXPECT_GT(held.video[VIDEO_SECOND], BLANK);
}

}  // namespace
