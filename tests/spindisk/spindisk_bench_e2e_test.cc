// spindisk boot as a test bench, run as a user runs it: a small program
// that echoes the keys it reads, put on a disk by SpinLoad, booted with
// --keys and --until on each machine; ROMs of the user's own; RAM too small
// for the disk; and the options' bad usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/boot_rom.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr uint16_t ECHO_LOAD = 0x0300;
constexpr size_t ECHO_SELECT = 0x40;  // offsets in the program
constexpr size_t ECHO_TABLE = 0x48;

// The keys of rows 1-7 by row * 8 + column, from the OSI keyboard's layout
// (row: column 7 … column 0); Return shows as $0D.
void fill_key_table(Bytes& program) {
    const char* rows[8] = {"", "QAZ /;P", "XCVBNM,", "SDFGHJK", "WERTYUI", ".LO\n\r", "890:-", "1234567"};
    for (int row = 1; row < 8; row++) {
        for (int i = 0; rows[row][i]; i++) {
            const char c = rows[row][i] == '\r' ? '\x0D' : rows[row][i] == '\n' ? '\x0A' : rows[row][i];
            program[ECHO_TABLE + static_cast<size_t>(row * 8 + 7 - i)] = static_cast<uint8_t>(c);
        }
    }
}

// Scans rows 7..1 until a key is down, writes its character at the next
// place of the C1P's window (or the top left of the 540 board's screen),
// waits until no key is down, and goes on.
Bytes echo_program(bool active_low, uint16_t screen) {
    const uint8_t idle = active_low ? 0xFF : 0x00;
    const uint8_t all_rows = active_low ? 0x01 : 0xFE;  // rows 1-7
    const uint8_t lo = screen & 0xFF, hi = screen >> 8;
    Bytes program = {
        0xA2, 0x00,        // 0300       LDX #$00      ; where the next character goes
        0xA0, 0x07,        // 0302 SCAN  LDY #$07
        0xB9, 0x40, 0x03,  // 0304 ROW   LDA SELECT,Y
        0x8D, 0x00, 0xDF,  // 0307       STA $DF00
        0xAD, 0x00, 0xDF,  // 030A       LDA $DF00
        0x49, idle,        // 030D       EOR #IDLE     ; a key down is now a 1
        0xD0, 0x06,        // 030F       BNE FOUND
        0x88,              // 0311       DEY
        0xD0, 0xF0,        // 0312       BNE ROW
        0x4C, 0x02, 0x03,  // 0314       JMP SCAN
        0x85, 0xF1,        // 0317 FOUND STA $F1
        0x98,              // 0319       TYA
        0x0A, 0x0A, 0x0A,  // 031A       ASL A x 3     ; row * 8
        0x09, 0x07,        // 031D       ORA #$07      ; + column 7
        0xA8,              // 031F       TAY
        0x06, 0xF1,        // 0320 BIT   ASL $F1       ; the highest column down
        0xB0, 0x04,        // 0322       BCS GOT
        0x88,              // 0324       DEY
        0x4C, 0x20, 0x03,  // 0325       JMP BIT
        0xB9, 0x48, 0x03,  // 0328 GOT   LDA TABLE,Y
        0x9D, lo, hi,      // 032B       STA SCREEN,X
        0xE8,              // 032E       INX
        0xA9, all_rows,    // 032F WAIT  LDA #ALL      ; every row at once
        0x8D, 0x00, 0xDF,  // 0331       STA $DF00
        0xAD, 0x00, 0xDF,  // 0334       LDA $DF00
        0xC9, idle,        // 0337       CMP #IDLE
        0xD0, 0xF4,        // 0339       BNE WAIT      ; until every key is up
        0x4C, 0x02, 0x03,  // 033B       JMP SCAN
        0xEA, 0xEA,        // 033E       (unused)
    };
    program.resize(ECHO_TABLE + 64, 0);  // 0340 SELECT: one byte per row; 0348 TABLE
    for (int row = 1; row < 8; row++) {
        const auto bit = static_cast<uint8_t>(1u << row);
        program[ECHO_SELECT + static_cast<size_t>(row)] = active_low ? static_cast<uint8_t>(~bit) : bit;
    }
    fill_key_table(program);
    return program;
}

constexpr uint16_t C1P_WINDOW = 0xD085;
constexpr uint16_t WIDE_SCREEN = 0xD000;

struct Disk {
    TempDir dir;
    std::string image;
};

void make_disk(Disk& disk, const Bytes& program, std::vector<std::string> spinload_options = {"-l0300"}) {
    const std::string path = disk.dir.file("prog.bin");
    disk.image = disk.dir.file("prog.65d");
    write_file(path, program);
    std::vector<std::string> argv = {spinload_binary()};
    argv.insert(argv.end(), spinload_options.begin(), spinload_options.end());
    argv.push_back(path);
    argv.push_back(disk.image);
    const ProcessResult made = run_process(argv);
    ASSERT_EQ(made.status, 0) << made.err;
}

ProcessResult boot(const std::string& image, const std::vector<std::string>& options) {
    std::vector<std::string> argv = {spindisk_binary(), "boot", image};
    argv.insert(argv.end(), options.begin(), options.end());
    return run_process(argv);
}

TEST(SpindiskBenchE2E, TypedKeysAppearOnEachMachine) {
    struct Case {
        const char* machine;
        std::vector<std::string> spinload_options;
        bool active_low;
        uint16_t screen;
    } cases[] = {
        {"c1p", {"-l0300"}, true, C1P_WINDOW},
        {"c1p-2mhz", {"-l0300"}, true, C1P_WINDOW},
        {"c4p", {"-l0300"}, false, WIDE_SCREEN},
        {"c3", {"-8", "-l0300"}, false, WIDE_SCREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        Disk disk;
        make_disk(disk, echo_program(c.active_low, c.screen), c.spinload_options);
        // Lower case comes out upper case: the program does not look at row 0.
        const ProcessResult r = boot(disk.image, {"--machine", c.machine, "--keys", "Hi, 42!\\r", "--until", "HI,",
                                                  "--until", "421.", "--screen"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(contains(r.out, "Machine: " + std::string(c.machine) + ", CPU ")) << r.out;
        EXPECT_TRUE(contains(r.out, "Keys: typed 8 of 8, \"Hi, 42!\\r\", the first at ")) << r.out;
        EXPECT_TRUE(contains(r.out, "Until: \"HI,\" appeared after ")) << r.out;
        EXPECT_TRUE(contains(r.out, "Until: \"421.\" appeared after ")) << r.out;
        // '!' is shift and 1: the program sees the 1.
        EXPECT_TRUE(contains(r.out, "|HI, 421.")) << r.out;
    }
}

// The 400 board's ASCII keyboard: waits for the strobe (bit 7 of $DF01) to
// go low and high again, then writes the code at the next place of the
// 440B's screen.
Bytes ascii_echo_program() {
    return {
        0xA2, 0x00,        // 0300       LDX #$00
        0xAD, 0x01, 0xDF,  // 0302 WAIT  LDA $DF01
        0x30, 0xFB,        // 0305       BMI WAIT      ; until a key's strobe goes low
        0xAD, 0x01, 0xDF,  // 0307 END   LDA $DF01
        0x10, 0xFB,        // 030A       BPL END       ; and high again
        0x29, 0x7F,        // 030C       AND #$7F
        0x9D, 0x00, 0xD0,  // 030E       STA $D000,X
        0xE8,              // 0311       INX
        0x4C, 0x02, 0x03,  // 0312       JMP WAIT
    };
}

// A serial console: sets the ACIA at $FC00 to divide by 16 (1200 bit/s
// from its 19200 Hz clock), 8 data bits and two stop bits, prints READY
// and a line end, then sends back each byte it receives.
Bytes serial_echo_program() {
    Bytes program = {
        0xA9, 0x03,        // 0300       LDA #$03
        0x8D, 0x00, 0xFC,  // 0302       STA $FC00     ; master reset
        0xA9, 0x11,        // 0305       LDA #$11      ; divide by 16, 8 bits, 2 stop bits
        0x8D, 0x00, 0xFC,  // 0307       STA $FC00
        0xA2, 0x00,        // 030A       LDX #$00
        0xBD, 0x33, 0x03,  // 030C TEXT  LDA READY,X
        0xF0, 0x06,        // 030F       BEQ ECHO
        0x20, 0x26, 0x03,  // 0311       JSR PUT
        0xE8,              // 0314       INX
        0xD0, 0xF5,        // 0315       BNE TEXT
        0xAD, 0x00, 0xFC,  // 0317 ECHO  LDA $FC00
        0x4A,              // 031A       LSR A         ; byte received -> carry
        0x90, 0xFA,        // 031B       BCC ECHO
        0xAD, 0x01, 0xFC,  // 031D       LDA $FC01
        0x20, 0x26, 0x03,  // 0320       JSR PUT
        0x4C, 0x17, 0x03,  // 0323       JMP ECHO
        0x48,              // 0326 PUT   PHA
        0xAD, 0x00, 0xFC,  // 0327 FREE  LDA $FC00
        0x29, 0x02,        // 032A       AND #$02      ; transmit register empty
        0xF0, 0xF9,        // 032C       BEQ FREE
        0x68,              // 032E       PLA
        0x8D, 0x01, 0xFC,  // 032F       STA $FC01
        0x60,              // 0332       RTS
    };
    for (char c : std::string("READY\r\n")) program.push_back(static_cast<uint8_t>(c));  // 0333 READY
    program.push_back(0x00);
    return program;
}

// Each machine boots a disk of each size its drive takes, and a program of
// ours for its kind of keyboard reads back what is typed.
TEST(SpindiskBenchE2E, EveryMachineWithEachDriveItTakes) {
    enum class Kind { matrix_low, matrix_high, ascii, serial };
    struct Case {
        const char* machine;
        const char* disk;
        Kind kind;
        const char* keys;
        const char* shown;  // the text typed, as the screen shows it
    } cases[] = {
        {"c1p", "5", Kind::matrix_low, "Hi, 42!\\r", "HI, 421."},
        {"c1p", "8", Kind::matrix_low, "Hi, 42!\\r", "HI, 421."},
        {"c1p-2mhz", "8", Kind::matrix_low, "Hi, 42!\\r", "HI, 421."},
        {"c4p", "5", Kind::matrix_high, "Hi, 42!\\r", "HI, 421."},
        {"c4p", "8", Kind::matrix_high, "Hi, 42!\\r", "HI, 421."},
        {"c3", "8", Kind::matrix_high, "Hi, 42!\\r", "HI, 421."},
        // Codes, not keys: lower case and '!' come through as typed.
        {"400", "5", Kind::ascii, "Hi, 42!~\\r", "Hi, 42!~."},
        {"400", "8", Kind::ascii, "Hi, 42!~\\r", "Hi, 42!~."},
        {"c2-serial", "5", Kind::serial, "Hi, 42!~", "Hi, 42!~"},
        {"c2-serial", "8", Kind::serial, "Hi, 42!~", "Hi, 42!~"},
        {"c3-serial", "8", Kind::serial, "Hi, 42!~", "Hi, 42!~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " with a " + c.disk + "-inch disk");
        const Bytes program = c.kind == Kind::matrix_low    ? echo_program(true, C1P_WINDOW)
                              : c.kind == Kind::matrix_high ? echo_program(false, WIDE_SCREEN)
                              : c.kind == Kind::ascii       ? ascii_echo_program()
                                                            : serial_echo_program();
        Disk disk;
        const std::string path = disk.dir.file("prog.bin");
        disk.image = disk.dir.file("prog.65d");
        write_file(path, program);
        // The fast loader: the standard one needs 1.19 MHz for 8-inch disks.
        const ProcessResult made = run_process({spindisk_binary(), "make", path, "-o", disk.image, "--load", "0300",
                                                "--disk", c.disk, "--loader", "fast", "-q"});
        ASSERT_EQ(made.status, 0) << made.err;
        const ProcessResult r = boot(disk.image, {"--machine", c.machine, "--keys", c.keys, "--until", c.shown, "--screen"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Started at $0300 after ", 0), 0u) << r.out;
        EXPECT_TRUE(contains(r.out, "Machine: " + std::string(c.machine) + ", CPU ")) << r.out;
        // The drive is the disk's: 300 rpm at 125 kbit/s, or 360 rpm at 250 kbit/s.
        const std::string drive =
            *c.disk == '8' ? " Hz, 250000 bit/s, the drive's 166.7 ms per revolution, index pulse 3.00 ms\n"
                           : " Hz, 125000 bit/s, the drive's 200.0 ms per revolution, index pulse 5.50 ms\n";
        EXPECT_TRUE(contains(r.out, drive)) << r.out;
        EXPECT_TRUE(contains(r.out, "Until: \"" + std::string(c.shown) + "\" appeared after ")) << r.out;
        if (c.kind == Kind::serial) {
            const std::string blank = "|" + std::string(80, ' ') + "|\n";
            EXPECT_TRUE(contains(r.out, "Screen, the terminal's 80 x 24:\n+" + std::string(80, '-') + "+\n|READY" +
                                            std::string(75, ' ') + "|\n|" + c.shown + std::string(72, ' ') +
                                            "|\n" + blank)) << r.out;
        } else {
            EXPECT_TRUE(contains(r.out, "|" + std::string(c.shown))) << r.out;
        }
    }
}

// A real system on the C1P: CP/M-65 for the 600 board boots, takes DIR and
// lists its files (the window starts at column 5, so the listing's middle).
TEST(SpindiskBenchE2E, CpmForThe600BoardOnTheC1p) {
    const std::string disk = std::string(SPIN_SOURCE_DIR) + "/tests/fixtures/cpm65/osi600mf.os5";
    const ProcessResult r = boot(disk, {"--machine", "c1p", "--keys", "DIR\\r", "--until", "COM : STAT", "--screen=all"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "|CP/M-65 for the Ohio Scientific |\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "|A>DIR" + std::string(27, ' ') + "|\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "|A: DINFO    COM : DUMP     COM  |\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "|A: LS       COM : STAT")) << r.out;
}

TEST(SpindiskBenchE2E, ATextThatNeverAppearsFails) {
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW));
    const ProcessResult r = boot(disk.image, {"--keys", "AB", "--until", "AB", "--until", "ABC", "--run-ms", "2000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "Until: \"AB\" appeared after ")) << r.out;
    EXPECT_TRUE(contains(r.out, "Until: \"ABC\" did not appear within 2000.0 ms after the start\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Ran on for 2000.0 ms\n")) << r.out;
}

TEST(SpindiskBenchE2E, KeysFromAFileAndTheReportInJson) {
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW));
    const std::string keys = disk.dir.file("keys.txt");
    write_file(keys, Bytes{'O', 'K', '\n'});
    const ProcessResult r = boot(disk.image, {"--keys-file", keys, "--until", "OK.", "--json"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("{\"json_version\":1,\"result\":\"started\",\"ok\":true,", 0), 0u) << r.out;
    EXPECT_TRUE(contains(r.out, "\"machine\":\"c1p\",\"ram_kb\":48,\"own_rom\":false,")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"keys\":{\"given\":\"OK\\\\r\",\"typed\":\"OK\\\\r\",\"seconds\":[")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"until\":[{\"text\":\"OK.\",\"appeared\":true,\"seconds\":")) << r.out;
    // The window's first row, all 24 columns; Return shows as '.'.
    EXPECT_TRUE(contains(r.out, "\"screen\":[\"OK." + std::string(21, ' ') + "\",")) << r.out;
}

TEST(SpindiskBenchE2E, TheScreenInAFrame) {
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW));
    const ProcessResult r = boot(disk.image, {"--keys", " X", "--until", " X", "--screen"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string edge = "+" + std::string(24, '-') + "+\n";
    const std::string blank = "|" + std::string(24, ' ') + "|\n";
    std::string frame = "Screen, the 24 x 24 a monitor shows from $D085:\n" + edge + "| X" + std::string(22, ' ') + "|\n";
    for (int row = 1; row < 24; row++) frame += blank;
    frame += edge;
    EXPECT_TRUE(r.out.size() >= frame.size() && r.out.compare(r.out.size() - frame.size(), frame.size(), frame) == 0)
        << r.out;

    // All of the video memory: 32 rows of 32, the window's corner at row 4, column 5.
    const ProcessResult all = boot(disk.image, {"--keys", " X", "--until", " X", "--screen=all"});
    EXPECT_TRUE(contains(all.out, "Screen, all of the video memory:\n+" + std::string(32, '-') + "+\n")) << all.out;
    EXPECT_TRUE(contains(all.out, "|      X" + std::string(25, ' ') + "|\n")) << all.out;
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '|'), 64);
}

TEST(SpindiskBenchE2E, ADiskAboveTheRamFails) {
    struct Case {
        const char* ram;
        std::vector<std::string> spinload_options;
        const char* says;
    } cases[] = {
        {"8", {"-l0300"}, "Boot failed: the disk loads $2200-$23FF, above the RAM (8 KB, up to $1FFF)\n"},
        // The program's 136 bytes; the loader's whole page runs on to $40FC.
        {"16", {"-l4000"}, "Boot failed: the disk loads $4000-$4087, above the RAM (16 KB, up to $3FFF)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ram);
        Disk disk;
        make_disk(disk, echo_program(true, C1P_WINDOW), c.spinload_options);
        const ProcessResult r = boot(disk.image, {"--ram", c.ram});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << r.out;
        EXPECT_TRUE(contains(r.out, "Memory: " + std::string(c.ram) + " KB RAM, our boot ROM\n")) << r.out;
    }
    // The same disk fits 32 KB.
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW), {"-l4000"});
    EXPECT_EQ(boot(disk.image, {"--ram", "32"}).status, 0);
}

// A ROM of 1 KB at $FC00: it writes R at the window's corner, waits for a
// key in row 4 (W E R T Y U I, active low), then writes K beside it.
Bytes tiny_rom() {
    Bytes rom(1024, 0xEA);
    const Bytes code = {
        0xA9, 0x52,        // FC00 RESET LDA #'R'
        0x8D, 0x85, 0xD0,  // FC02       STA $D085
        0xA9, 0xEF,        // FC05 LOOP  LDA #$EF      ; row 4
        0x8D, 0x00, 0xDF,  // FC07       STA $DF00
        0xAD, 0x00, 0xDF,  // FC0A       LDA $DF00
        0xC9, 0xFF,        // FC0D       CMP #$FF
        0xF0, 0xF4,        // FC0F       BEQ LOOP
        0xA9, 0x4B,        // FC11       LDA #'K'
        0x8D, 0x86, 0xD0,  // FC13       STA $D086
        0x4C, 0x16, 0xFC,  // FC16 HALT  JMP HALT
    };
    std::copy(code.begin(), code.end(), rom.begin());
    const Bytes vectors = {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC};  // NMI, RESET, IRQ -> $FC00
    std::copy(vectors.begin(), vectors.end(), rom.end() - 6);
    return rom;
}

TEST(SpindiskBenchE2E, ARomOfTheUsersOwn) {
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW));
    // Our own ROM from a file boots as the built-in one does; keys typed
    // from reset wait until the program reads the keyboard.
    const std::string ours = disk.dir.file("ours.rom");
    const BootRom rom = build_boot_rom();
    write_file(ours, Bytes(rom.begin(), rom.end()));
    const ProcessResult r = boot(disk.image, {"--rom", ours, "--keys", "OWN", "--until", "OWN"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Memory: 48 KB RAM, ROM '" + ours + "' at $F800-$FFFF\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Keys: typed 3 of 3, \"OWN\", ")) << r.out;

    // A tiny ROM that never boots: the boot fails, and the screen shows
    // what the ROM did with the key typed.
    const std::string tiny = disk.dir.file("tiny.rom");
    write_file(tiny, tiny_rom());
    const ProcessResult t = boot(disk.image, {"--rom", tiny, "--keys", "RT", "--until", "RK", "--max-seconds", "1", "--screen"});
    EXPECT_EQ(t.status, 1);
    EXPECT_TRUE(contains(t.out, "\nKeys: typed 1 of 2, \"R\", the first at 0.00 s; the run ended before \"T\"\n"
                                "Until: \"RK\" did not appear: the program did not start\n")) << t.out;
    EXPECT_EQ(t.out.rfind("Boot failed: not started within 1.0 s (PC at $FC16, head on track 0)\n", 0), 0u) << t.out;
    EXPECT_TRUE(contains(t.out, "|RK" + std::string(22, ' ') + "|\n")) << t.out;
}

// Scripts on the echo program: each step's outcome, the run's status and
// the first lines of the report's script part.
TEST(SpindiskBenchE2E, ScriptedSessions) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> options;
        int status;
        std::vector<std::string> says;  // each in the report, in this order
    } cases[] = {
        {"every step",
         "# type, wait, look\n\ntype AB\nwait AB 1000\npause 100\nexpect AB\nscreen\ntype \" C\"\nwait \"AB C\"\n",
         {},
         0,
         {"Script: 7 of 7 steps done\n", "  line 3: type \"AB\": done after ", "  line 4: wait \"AB\" 1000: done after ",
          "  line 5: pause 100: done after ", "  line 6: expect \"AB\": done after ", "  line 7: screen: at ",
          "|AB                      |\n", "  line 8: type \" C\": done after ", "  line 9: wait \"AB C\": done after "}},
        {"a wait that times out",
         "type A\nwait AX 300\nexpect A\n",
         {},
         1,
         {"Script: 1 of 3 steps done\n", "  line 2: wait \"AX\" 300: failed: not on the screen within 300.0 ms, at ",
          "; the screen held:\n+------------------------+\n|A                       |\n",
          "  line 3: expect \"A\": not reached\n"}},
        {"an expect that fails",
         "type A\nexpect B\nscreen\n",
         {},
         1,
         {"Script: 1 of 3 steps done\n", "  line 2: expect \"B\": failed: not on the screen at ",
          ", which held:\n+------", "  line 3: screen: not reached\n"}},
        {"steps not reached when --run-ms ends",
         "type A\npause 5000\nexpect A\n",
         {"--run-ms", "1000"},
         1,
         {"Script: 1 of 3 steps done\n", "  line 2: pause 5000: unfinished: the run ended after ",
          "  line 3: expect \"A\": not reached\n"}},
        // The window starts at column 5 of video memory's row 4: five blanks
        // before the A are there, outside the window.
        {"a text outside the window", "type A\nwait A\nexpect \"     A\"\n", {}, 0, {"Script: 3 of 3 steps done\n"}},
    };
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = disk.dir.file("session.txt");
        write_file(script, Bytes(c.script, c.script + std::string(c.script).size()));
        std::vector<std::string> options = {"--script", script};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const ProcessResult r = boot(disk.image, options);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(r.err, "");
        size_t at = 0;
        for (const std::string& part : c.says) {
            const size_t found = r.out.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << "\n" << r.out;
            if (found != std::string::npos) at = found + part.size();
        }
        options.push_back("--json");
        const ProcessResult json = boot(disk.image, options);
        EXPECT_EQ(json.status, c.status);
        EXPECT_TRUE(contains(json.out, "\"script\":[{\"line\":")) << json.out;
        EXPECT_TRUE(contains(json.out, c.status == 0 ? "\"ok\":true" : "\"ok\":false")) << json.out;
    }
}

TEST(SpindiskBenchE2E, AScriptFromResetWithARomOfTheUsersOwn) {
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW));
    const std::string tiny = disk.dir.file("tiny.rom");
    write_file(tiny, tiny_rom());
    const std::string script = disk.dir.file("rom.txt");
    const std::string steps = "wait R\ntype R\nwait RK\n";
    write_file(script, Bytes(steps.begin(), steps.end()));
    const ProcessResult r = boot(disk.image, {"--rom", tiny, "--script", script, "--max-seconds", "1", "--json"});
    EXPECT_EQ(r.status, 1) << "the tiny ROM never boots the disk";
    EXPECT_TRUE(contains(r.out, "\"result\":\"time_limit\",\"ok\":false,")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"script\":[{\"line\":1,\"step\":\"wait\",\"text\":\"R\",\"result\":\"done\","))
        << r.out;
    EXPECT_TRUE(contains(r.out, "{\"line\":3,\"step\":\"wait\",\"text\":\"RK\",\"result\":\"done\",")) << r.out;
}

// CP/M-65 (tests/fixtures/cpm65, BSD licence) on the C1P, typed at as a
// person types: what osiemu shows for the same keys is the expectation.
TEST(SpindiskBenchE2E, AScriptedSessionWithCpm65) {
    TempDir dir;
    const std::string disk = std::string(SPIN_SOURCE_DIR) + "/tests/fixtures/cpm65/osi600mf.os5";
    const std::string script = dir.file("cpm65.txt");
    const std::string steps =
        "# CP/M-65's prompt, its directory, and what CPUINFO says\n"
        "wait A> 20000\n"
        "type DIR\\r\n"
        "wait SUBMIT   COM 20000\n"
        "screen\n"
        "type CPUINFO\\r\n"
        "wait \"CPU is 6502\" 20000\n";
    write_file(script, Bytes(steps.begin(), steps.end()));
    const ProcessResult r = boot(disk, {"--script", script, "--screen=all"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "\nScript: 6 of 6 steps done\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "|CP/M-65 for the Ohio Scientific |\n")) << r.out;
    const char* files[] = {"ASM      TXT", "HELLO    ASM", "DEMO     SUB", "ASM      COM", "ATTR     COM",
                           "BEDIT    COM", "CAPSDRV  COM", "COPY     COM", "CPUINFO  COM", "DEVICES  COM",
                           "DINFO    COM", "DUMP     COM", "LS       COM", "STAT     COM", "SUBMIT   COM"};
    const size_t listing = r.out.find("  line 5: screen: at ");
    ASSERT_NE(listing, std::string::npos) << r.out;
    for (const char* file : files) EXPECT_NE(r.out.find(file, listing), std::string::npos) << file;
    EXPECT_TRUE(contains(r.out, "CPU is 6502")) << r.out;
}

TEST(SpindiskBenchE2E, BadUsageAndBadFiles) {
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW));
    const std::string odd_rom = disk.dir.file("odd.rom");
    write_file(odd_rom, Bytes(3000, 0));
    const std::string bad_keys = disk.dir.file("bad.txt");
    write_file(bad_keys, Bytes{'A', '\n', '~'});
    const std::string bad_script = disk.dir.file("bad_script.txt");
    write_file(bad_script, Bytes{'#', '\n', '\n', 'j', 'u', 'm', 'p', ' ', '1'});
    const std::string bad_pause = disk.dir.file("bad_pause.txt");
    write_file(bad_pause, Bytes{'p', 'a', 'u', 's', 'e', ' ', 'x'});
    const std::string bad_type = disk.dir.file("bad_type.txt");
    write_file(bad_type, Bytes{'t', 'y', 'p', 'e', ' ', '~'});
    const std::string try_help = "Try 'spindisk boot --help'.\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{disk.image, "--machine", "c2"}, 2, "spindisk: --machine wants c1p, c1p-2mhz, c4p, c3, 400, c2-serial or c3-serial, not 'c2'\n" + try_help},
        {{disk.image, "--machine", "c3"}, 2,
         "spindisk: --machine c3 takes 8-inch disks, and '" + disk.image + "' is 5.25-inch\n" + try_help},
        {{disk.image, "--machine", "c3-serial"}, 2,
         "spindisk: --machine c3-serial takes 8-inch disks, and '" + disk.image + "' is 5.25-inch\n" + try_help},
        {{disk.image, "--ram", "0"}, 2, "spindisk: --ram wants a whole number of KB from 1 to 48, not '0'\n" + try_help},
        {{disk.image, "--ram", "49"}, 2, "spindisk: --ram wants a whole number of KB from 1 to 48, not '49'\n" + try_help},
        {{disk.image, "--keys", "A~"}, 2, "spindisk: --keys: '~' at character 2 cannot be typed on the keyboard\n" + try_help},
        // A keyboard that sends codes types any ASCII character, and no more.
        {{disk.image, "--machine", "400", "--keys", "~\xC3\xA9"}, 2,
         "spindisk: --keys: byte $C3 at character 2 cannot be typed on the keyboard\n" + try_help},
        {{disk.image, "--keys", "A\\t"}, 2,
         "spindisk: --keys: unknown escape at character 2 (\\r is Return, \\e Escape, \\\\ a backslash)\n" + try_help},
        {{disk.image, "--keys", "A", "--keys-file", bad_keys}, 2, "spindisk: give --keys or --keys-file, not both\n" + try_help},
        {{disk.image, "--keys-file", bad_keys}, 2,
         "spindisk: --keys-file '" + bad_keys + "': '~' at character 3 cannot be typed on the keyboard\n" + try_help},
        {{disk.image, "--key-ms", "0"}, 2, "spindisk: --key-ms wants a number from 1 to 10000, not '0'\n" + try_help},
        {{disk.image, "--shift-lock", "off"}, 2, "spindisk: --shift-lock wants up or down, not 'off'\n" + try_help},
        {{disk.image, "--screen=window"}, 2, "spindisk: --screen takes no value or 'all', not 'window'\n" + try_help},
        {{disk.image, "--until", ""}, 2,
         "spindisk: --until wants printable ASCII text that can appear on the screen, not ''\n" + try_help},
        {{disk.image, "--run-ms", "600001"}, 2, "spindisk: --run-ms wants a number from 0 to 600000, not '600001'\n" + try_help},
        {{disk.image, "--rom", odd_rom}, 2,
         "spindisk: '" + odd_rom + "' is 3000 bytes; a ROM is whole pages of 256 bytes, from 256 to 16384\n" + try_help},
        {{disk.image, "--keys-file", disk.dir.file("none.txt")}, 1,
         "spindisk: cannot open '" + disk.dir.file("none.txt") + "': no such file\n"},
        {{disk.image, "--script", bad_script, "--keys", "A"}, 2,
         "spindisk: give --script or --keys (--keys-file), not both: a script types with its type steps\n" + try_help},
        {{disk.image, "--script", bad_script}, 2,
         "spindisk: --script '" + bad_script + "' line 3: 'jump' is no step (wait, type, pause, expect or screen)\n" +
             try_help},
        {{disk.image, "--script", bad_pause}, 2,
         "spindisk: --script '" + bad_pause + "' line 1: pause wants milliseconds from 0 to 600000\n" + try_help},
        {{disk.image, "--script", bad_type}, 2,
         "spindisk: --script '" + bad_type + "' line 1: type: '~' at character 1 cannot be typed on the keyboard\n" +
             try_help},
        {{disk.image, "--script", disk.dir.file("none.txt")}, 1,
         "spindisk: cannot open '" + disk.dir.file("none.txt") + "': no such file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ProcessResult r = boot(c.args[0], std::vector<std::string>(c.args.begin() + 1, c.args.end()));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// A ROM set that takes the route of the C1P's own: a "BASIC" ROM of 8 KB at
// $A000 holding the screen routine at $BF2D, and a 2 KB monitor at the top
// (our boot ROM with a prompt in front) that prints "D/C/W/M ?" through it,
// waits for D and then boots the disk.
constexpr uint16_t BASIC_START = 0xA000;
constexpr uint16_t BASIC_PRINT = 0xBF2D;
constexpr uint16_t PROMPT_ENTRY = 0xF800;
constexpr uint16_t PROMPT_TEXT = 0xF840;
constexpr uint16_t MONITOR_START = 0xF800;

Bytes basic_rom() {
    Bytes rom(0x2000, 0xFF);
    const Bytes print = {
        0x86, 0xE2,        // BF2D PRINT STX $E2       ; keep X
        0xA6, 0xE0,        // BF2F       LDX $E0       ; the cursor's column
        0x9D, 0x45, 0xD1,  // BF31       STA $D145,X   ; row 6 of the C1P's window
        0xE6, 0xE0,        // BF34       INC $E0
        0xA6, 0xE2,        // BF36       LDX $E2
        0x60,              // BF38       RTS
    };
    std::copy(print.begin(), print.end(), rom.begin() + (BASIC_PRINT - BASIC_START));
    return rom;
}

Bytes prompting_monitor_rom() {
    const BootRom boot = build_boot_rom();
    Bytes rom(boot.begin(), boot.end());
    const Bytes prompt = {
        0xA2, 0xFF,        // F800 RESET LDX #$FF
        0x9A,              // F802       TXS
        0xA9, 0x00,        // F803       LDA #$00
        0x85, 0xE0,        // F805       STA $E0       ; the cursor at column 0
        0xA0, 0x00,        // F807       LDY #$00
        0xB9, 0x40, 0xF8,  // F809 NEXT  LDA TEXT,Y
        0xF0, 0x06,        // F80C       BEQ KEY
        0x20, 0x2D, 0xBF,  // F80E       JSR PRINT     ; in the BASIC ROM
        0xC8,              // F811       INY
        0xD0, 0xF5,        // F812       BNE NEXT
        0xA9, 0xF7,        // F814 KEY   LDA #$F7      ; row 3, active low
        0x8D, 0x00, 0xDF,  // F816       STA $DF00
        0xAD, 0x00, 0xDF,  // F819       LDA $DF00
        0x29, 0x40,        // F81C       AND #$40      ; D, column 6: 0 while down
        0xD0, 0xF4,        // F81E       BNE KEY
        0x4C, 0x00, 0xFF,  // F820       JMP $FF00     ; the disk boot
    };
    std::copy(prompt.begin(), prompt.end(), rom.begin() + (PROMPT_ENTRY - MONITOR_START));
    const std::string text = "D/C/W/M ?";
    std::copy(text.begin(), text.end(), rom.begin() + (PROMPT_TEXT - MONITOR_START));
    rom[PROMPT_TEXT - MONITOR_START + text.size()] = 0x00;
    rom[0xFFFC - MONITOR_START] = PROMPT_ENTRY & 0xFF;  // the reset vector
    rom[0xFFFD - MONITOR_START] = PROMPT_ENTRY >> 8;
    return rom;
}

TEST(SpindiskBenchE2E, AMonitorThatPrintsThroughBasicThenBoots) {
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW));
    const std::string basic = disk.dir.file("basic.rom");
    const std::string monitor = disk.dir.file("monitor.rom");
    write_file(basic, basic_rom());
    write_file(monitor, prompting_monitor_rom());

    // D answers the prompt; the program the disk boots then echoes OK.
    const ProcessResult r = boot(disk.image, {"--rom", basic + "@A000", "--rom", monitor, "--keys", "DOK", "--until",
                                              "D/C/W/M ?", "--until", "OK", "--screen"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Started at $0300 after ", 0), 0u) << r.out;
    EXPECT_TRUE(contains(r.out, "Memory: 40 KB RAM, ROM '" + basic + "' at $A000-$BFFF, ROM '" + monitor +
                                    "' at $F800-$FFFF\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Keys: typed 3 of 3, \"DOK\", the first at 0.00 s\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "|OK" + std::string(22, ' ') + "|\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "|D/C/W/M ?" + std::string(15, ' ') + "|\n")) << r.out;

    // The JSON names each ROM with its first and last address.
    const ProcessResult json = boot(disk.image, {"--rom", basic + "@A000", "--rom", monitor, "--keys", "D", "--json"});
    EXPECT_EQ(json.status, 0) << json.out;
    EXPECT_TRUE(contains(json.out, "\"ram_kb\":40,\"own_rom\":true,\"roms\":[{\"file\":\"" + basic +
                                       "\",\"start\":40960,\"end\":49151},{\"file\":\"" + monitor +
                                       "\",\"start\":63488,\"end\":65535}]")) << json.out;

    // Without the BASIC ROM (and no RAM there either) the monitor's call
    // finds the empty bus, $FF.
    const ProcessResult alone = boot(disk.image, {"--rom", monitor, "--ram", "40", "--keys", "D", "--max-seconds", "1"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.out.rfind("Boot failed: undocumented opcode $FF at $BF2D", 0), 0u) << alone.out;
}

TEST(SpindiskBenchE2E, RomSetsThatDoNotFit) {
    Disk disk;
    make_disk(disk, echo_program(true, C1P_WINDOW));
    const std::string basic = disk.dir.file("basic.rom");
    const std::string monitor = disk.dir.file("monitor.rom");
    const std::string small = disk.dir.file("small.rom");
    const std::string huge = disk.dir.file("huge.rom");
    write_file(basic, basic_rom());
    write_file(monitor, prompting_monitor_rom());
    write_file(small, Bytes(1024, 0xEA));
    write_file(huge, Bytes(20000, 0xEA));
    const std::string try_help = "Try 'spindisk boot --help'.\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--rom", monitor, "--rom", small}, "'" + monitor + "' at $F800-$FFFF and '" + small + "' at $FC00-$FFFF overlap"},
        {{"--rom", small + "@FF00"}, "'" + small + "' is 1024 bytes from $FF00 and runs past $FFFF"},
        {{"--rom", basic + "@B000"},
         "'" + basic + "' at $B000-$CFFF covers the disk controller, video and keyboard at $C000-$DFFF"},
        {{"--rom", small + "@D000"},
         "'" + small + "' at $D000-$D3FF covers the disk controller, video and keyboard at $C000-$DFFF"},
        {{"--rom", small + "@0000"}, "'" + small + "' at $0000-$03FF leaves less than 1 KB of RAM below it"},
        {{"--rom", huge}, "'" + huge + "' is more than 16384 bytes, the largest ROM"},
        {{"--rom", basic + "@A000", "--rom", monitor, "--ram", "41"},
         "--ram 41 runs into the ROM '" + basic + "' at $A000-$BFFF: RAM ends below the lowest ROM, at most 40 KB"},
        {{"--rom", basic + "@Z000"},
         "--rom wants FILE or FILE@ADDR with one to four hex digits ($A000, 0xA000, A000), not '" + basic + "@Z000'"},
        {{"--rom", "@A000"}, "--rom wants FILE or FILE@ADDR with one to four hex digits ($A000, 0xA000, A000), not '@A000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ProcessResult r = boot(disk.image, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "spindisk: " + c.err + "\n" + try_help);
    }
    // 40 KB is what fits, and what a set with BASIC gets without --ram.
    const ProcessResult fits = boot(disk.image, {"--rom", basic + "@A000", "--rom", monitor, "--ram", "40", "--keys", "D"});
    EXPECT_EQ(fits.status, 0) << fits.out;
}

}  // namespace
