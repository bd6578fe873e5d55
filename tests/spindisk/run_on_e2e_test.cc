// The run after the start as part of the verdict, run as a user runs it:
// small hand-assembled programs made into disks by spindisk make and by
// SpinLoad and booted, a blank disk, --until at the run's end, --expect
// with other formats, and make on a machine the user names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ProcessResult spindisk(const Args& args) {
    Args argv = {spindisk_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv);
}

constexpr uint8_t JAM = 0x02;  // one of the twelve opcodes that lock a 6502 up

// Each program loads and starts at $0300.
struct ProgramCase {
    const char* name;
    Bytes program;
    bool crashes;
    const char* run_on;     // the run-on's result in JSON
    const char* boot_line;  // in boot's report
    const char* cause;      // the cause line, or nullptr
};

const ProgramCase PROGRAMS[] = {
    {"crash at once", {JAM}, true, "undocumented_opcode",
     "Crashed: the program met undocumented opcode $02 at $0300 after 0.0 ms; the simulator does not execute "
     "undocumented opcodes (the twelve JAM opcodes lock a real 6502 up, the others do things no program for these "
     "machines relies on; only $EB, a second SBC #, runs), so the program is almost certainly running data\n",
     nullptr},
    // 2 + 40 * (2 + 256 * 5 - 1 + 2 + 3) - 1 = 51441 cycles of delay: 52.3 ms at 983040 Hz.
    {"crash after 50 ms",
     {
         0xA0, 0x28,  // 0300       LDY #40
         0xA2, 0x00,  // 0302 OUTER LDX #0
         0xCA,        // 0304 INNER DEX
         0xD0, 0xFD,  // 0305       BNE INNER
         0x88,        // 0307       DEY
         0xD0, 0xF8,  // 0308       BNE OUTER
         JAM,         // 030A
     },
     true, "undocumented_opcode", "Crashed: the program met undocumented opcode $02 at $030A after 52.3 ms; ",
     nullptr},
    {"a call to the C1P monitor's keyboard routine", {0x20, 0x00, 0xFD}, true, "undocumented_opcode",
     "Crashed: the program met undocumented opcode $FF at $FD00 after 0.0 ms; ",
     "Cause: $FD00 is the C1P monitor's keyboard routine, which our boot ROM does not have: boot with the "
     "machine's own ROM (--rom)\n"},
    {"a call to the output vector", {0xA9, 0x41, 0x20, 0xEE, 0xFF}, true, "undocumented_opcode",
     "Crashed: the program met undocumented opcode $FF at $FFEE after 0.0 ms; ",
     "Cause: $FFEE is the C1P monitor's output vector, which our boot ROM does not have"},
    {"a jump into video memory", {0x4C, 0x00, 0xD0}, true, "outside_memory",
     "Crashed: the program fetched an instruction from $D000 after 0.0 ms, in the I/O area: no program runs "
     "there, so it is almost certainly running data\n",
     nullptr},
    {"a jump where nothing answers", {0x4C, 0x00, 0xE0}, true, "outside_memory",
     "Crashed: the program fetched an instruction from $E000 after 0.0 ms, where the machine has neither RAM "
     "nor ROM: ",
     nullptr},
    {"return to the ROM", {0x4C, 0x00, 0xFF}, false, "reset", "The program jumped through the reset vector after 0.0 ms\n",
     nullptr},
    {"run forever", {0x4C, 0x00, 0x03}, false, "ran", "Ran on for 100.0 ms\n", nullptr},
};

TEST(RunOnE2E, MakeRefusesAProgramThatCrashes) {
    for (const ProgramCase& c : PROGRAMS) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("p.bin"), c.program);
        const ProcessResult r = spindisk({"make", dir.file("p.bin"), "--load", "0300"});
        if (!c.crashes) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(dir.listing(), (std::vector<std::string>{"p.65d", "p.bin"}));
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("spindisk: error: the program starts after 1.41 s, then ", 0), 0u) << r.err;
        EXPECT_TRUE(contains(r.err, "\nspindisk: the program crashed on the simulated machine: see the error above\n"
                                    "spindisk: nothing written; --allow-errors writes it anyway\n"))
            << r.err;
        if (c.cause) {
            const std::string cause = std::string(c.cause).substr(std::string("Cause: ").size());
            EXPECT_TRUE(contains(r.err, "\nspindisk: note: " + cause)) << r.err;
        } else {
            EXPECT_FALSE(contains(r.err, "note:")) << r.err;
        }
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"p.bin"});

        // --allow-errors writes it, with the crash as a warning and in the summary.
        const ProcessResult allowed = spindisk({"make", dir.file("p.bin"), "--load", "0300", "--allow-errors"});
        EXPECT_EQ(allowed.status, 0) << allowed.err;
        EXPECT_EQ(allowed.err.rfind("spindisk: warning: the program starts after 1.41 s, then ", 0), 0u) << allowed.err;
        EXPECT_TRUE(contains(allowed.out, "\nverified: starts after 1.41 s on c1p at 983040 Hz, CRASHES after "))
            << allowed.out;
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"p.65d", "p.bin"}));
    }
}

TEST(RunOnE2E, BootFailsAProgramThatCrashes) {
    for (const ProgramCase& c : PROGRAMS) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("p.bin"), c.program);
        ASSERT_EQ(run_process({spinload_binary(), "-l0300", dir.file("p.bin"), dir.file("p.65d")}).status, 0);
        const ProcessResult r = spindisk({"boot", dir.file("p.65d")});
        EXPECT_EQ(r.status, c.crashes ? 1 : 0) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Started at $0300 after 1.41 s", 0), 0u) << r.out;
        EXPECT_TRUE(contains(r.out, c.boot_line)) << r.out;
        EXPECT_EQ(contains(r.out, "Cause: "), c.cause != nullptr) << r.out;
        if (c.cause) {
            EXPECT_TRUE(contains(r.out, c.cause)) << r.out;
        }

        const ProcessResult json = spindisk({"boot", dir.file("p.65d"), "--json"});
        EXPECT_EQ(json.status, r.status);
        EXPECT_TRUE(contains(json.out, std::string("\"run_on\":{\"result\":\"") + c.run_on + "\",\"crashed\":" +
                                           (c.crashes ? "true" : "false")))
            << json.out;
        EXPECT_TRUE(contains(json.out, std::string(",\"ok\":") + (c.crashes ? "false" : "true"))) << json.out;

        // --run-ms 0 judges the boot alone, as before the program ran on.
        EXPECT_EQ(spindisk({"boot", dir.file("p.65d"), "--run-ms", "0"}).status, 0);
    }
}

// A program built for $0200 whose JMP $0600 lands in its own bytes: where
// it belongs, on an endless loop; loaded at $0512, on a JAM.
Bytes program_for_0200() {
    Bytes program(0x403, 0xEA);
    const Bytes jump = {0x4C, 0x00, 0x06};
    std::copy(jump.begin(), jump.end(), program.begin());           // $0200 JMP $0600
    std::copy(jump.begin(), jump.end(), program.begin() + 0x400);   // $0600 JMP $0600
    program[0x0600 - 0x0512] = JAM;                                 // $0600 when loaded at $0512
    return program;
}

TEST(RunOnE2E, ALoadAddressThatLooksDecimalIsNamedWhenTheProgramCrashes) {
    TempDir dir;
    write_file(dir.file("p.bin"), program_for_0200());
    const ProcessResult decimal = spindisk({"make", dir.file("p.bin"), "--load", "512", "-o", dir.file("p.65d")});
    EXPECT_EQ(decimal.status, 1);
    EXPECT_TRUE(contains(decimal.err, "then met undocumented opcode $02 at $0600 after ")) << decimal.err;
    EXPECT_TRUE(contains(decimal.err, "\nspindisk: note: --load 512 was read as hex $0512; decimal 512 is $0200\n"))
        << decimal.err;
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"p.bin"});

    // Any crash with bare digits gets the note; a padded address does not.
    write_file(dir.file("jam.bin"), {JAM});
    const ProcessResult bare = spindisk({"make", dir.file("jam.bin"), "--load", "300", "-o", dir.file("jam.65d")});
    EXPECT_EQ(bare.status, 1);
    EXPECT_TRUE(contains(bare.err, "\nspindisk: note: --load 300 was read as hex $0300; decimal 300 is $012C\n")) << bare.err;
    const ProcessResult padded = spindisk({"make", dir.file("jam.bin"), "--load", "0300", "-o", dir.file("jam.65d")});
    EXPECT_EQ(padded.status, 1);
    EXPECT_FALSE(contains(padded.err, "note:")) << padded.err;
    std::remove(dir.file("jam.bin").c_str());

    // Where it belongs, however written: no note, and no crash.
    for (const char* load : {"0200", "200", "$0200"}) {
        SCOPED_TRACE(load);
        const ProcessResult good = spindisk({"make", dir.file("p.bin"), "--load", load, "-o", dir.file("p.65d"), "--force"});
        EXPECT_EQ(good.status, 0) << good.err;
        EXPECT_EQ(good.err, "");
    }
}

// An image of zeros, and one whose boot header asks for 0 pages.
TEST(RunOnE2E, NoProgramNoBoot) {
    TempDir dir;
    Bytes blank(92160, 0);
    Bytes no_pages = blank;
    no_pages[0] = 0x22;  // the header: load at $2200 ...
    no_pages[2] = 0x00;  // ... 0 pages
    no_pages[3] = 0xEA;  // and code that is never loaded
    write_file(dir.file("blank.65d"), blank);
    write_file(dir.file("no_pages.65d"), no_pages);
    const struct {
        const char* image;
        const char* why;
        const char* finding;
    } cases[] = {
        {"blank.65d", "track 0 is blank (all zeros)", "track 0 is blank (all zeros): there is no boot code and no program"},
        {"no_pages.65d", "the boot header asks for 0 pages",
         "the boot header asks for 0 pages: the boot ROM loads no code, so there is no program to start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const ProcessResult boot = spindisk({"boot", dir.file(c.image)});
        EXPECT_EQ(boot.status, 1);
        EXPECT_EQ(boot.out.rfind(std::string("Boot failed: no program: ") + c.why +
                                     ", so the ROM loaded no code before its jump to $2200 after 0.61 s\n",
                                 0),
                  0u)
            << boot.out;
        EXPECT_FALSE(contains(boot.out, "Ran on")) << boot.out;
        const ProcessResult json = spindisk({"boot", dir.file(c.image), "--json"});
        EXPECT_TRUE(contains(json.out, "\"result\":\"no_program\",\"ok\":false,")) << json.out;

        const ProcessResult list = spindisk({"list", "--strict", dir.file(c.image)});
        EXPECT_EQ(list.status, 1);
        EXPECT_TRUE(contains(list.out, std::string("  error: ") + c.finding + "\n")) << list.out;
        const ProcessResult list_json = spindisk({"list", "--json", dir.file(c.image)});
        EXPECT_TRUE(contains(list_json.out, "\"no_boot_code\"")) << list_json.out;
    }
}

// Prints BYE at $D0C5 and jumps to $FF00 at once, as a cc65 program does
// when main returns: the run ends on the reset, with BYE on the screen.
TEST(RunOnE2E, UntilLooksOnceMoreWhenTheRunEnds) {
    TempDir dir;
    const Bytes program = {
        0xA9, 'B', 0x8D, 0xC5, 0xD0,  // LDA #'B'  STA $D0C5
        0xA9, 'Y', 0x8D, 0xC6, 0xD0,  // LDA #'Y'  STA $D0C6
        0xA9, 'E', 0x8D, 0xC7, 0xD0,  // LDA #'E'  STA $D0C7
        0xA9, '!', 0x8D, 0x00, 0xD0,  // LDA #'!'  STA $D000: row 0, outside the window
        0x4C, 0x00, 0xFF,             // JMP $FF00
    };
    write_file(dir.file("p.bin"), program);
    ASSERT_EQ(run_process({spinload_binary(), "-l0300", dir.file("p.bin"), dir.file("p.65d")}).status, 0);
    const ProcessResult r = spindisk({"boot", dir.file("p.65d"), "--until", "BYE", "--until", "!"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "The program jumped through the reset vector after 0.0 ms\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Until: \"BYE\" appeared after 1.41 s, 0.0 ms after the start\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Until: \"!\" appeared after 1.41 s")) << r.out;
}

// The program "run forever" as HEX and S-records: compared where the file
// says, whatever the disk's own load address; an empty file is refused.
TEST(RunOnE2E, ExpectReadsTheFormatsMakeReads) {
    TempDir dir;
    write_file(dir.file("p.bin"), {0x4C, 0x00, 0x03});
    ASSERT_EQ(run_process({spinload_binary(), "-l0300", dir.file("p.bin"), dir.file("p.65d")}).status, 0);
    // Checksums: 0x100 - (03 + 03 + 00 + 00 + 4C + 00 + 03) = AB; with $EA: 0x100 - 0xF3 = 0D.
    const std::string same = ":030300004C0003AB\n:00000001FF\n";
    const std::string other = ":03030000EA00030D\n:00000001FF\n";
    // S1: 0xFF - (06 + 03 + 00 + 4C + 00 + 03) & 0xFF = A7.
    const std::string srec = "S10603004C0003A7\nS9030000FC\n";
    write_file(dir.file("same.hex"), Bytes(same.begin(), same.end()));
    write_file(dir.file("other.hex"), Bytes(other.begin(), other.end()));
    write_file(dir.file("p.srec"), Bytes(srec.begin(), srec.end()));
    write_file(dir.file("empty.bin"), {});
    const struct {
        const char* file;
        int status;
        const char* out;  // a line of the report
        const char* err;
    } cases[] = {
        {"same.hex", 0, "Program: intact at $0300-$0302 (3 bytes)\n", ""},
        {"p.srec", 0, "Program: intact at $0300-$0302 (3 bytes)\n", ""},
        {"other.hex", 1, "Program: differs from the file at $0300-$0302 (3 bytes): first at $0300 (file $EA, memory $4C), 1 bytes in all\n", ""},
        {"p.bin", 0, "Program: intact at $0300-$0302 (3 bytes)\n", ""},
        {"empty.bin", 1, nullptr, "--expect 'EMPTY' is empty: there is no program to compare\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ProcessResult r = spindisk({"boot", dir.file("p.65d"), "--expect", dir.file(c.file)});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.out) {
            EXPECT_TRUE(contains(r.out, c.out)) << r.out;
        }
        std::string err = c.err;
        if (!err.empty()) err = "spindisk: " + err.replace(err.find("EMPTY"), 5, dir.file("empty.bin"));
        EXPECT_EQ(r.err, err);
    }
}

TEST(RunOnE2E, MakeVerifiesOnTheMachineNamed) {
    TempDir dir;
    write_file(dir.file("p.bin"), {0x4C, 0x00, 0x40});  // JMP $4000: loops where it is loaded
    const struct {
        const char* name;
        Args options;
        int status;
        const char* says;  // in stdout, or stderr when it fails
        size_t image_size;
    } cases[] = {
        {"the 2 MHz C1P", {"--machine", "c1p-2mhz"}, 0, " s on c1p-2mhz at 1966080 Hz, runs 100.0 ms without a crash\n", 92160},
        {"the C3 takes 8-inch disks", {"--machine", "c3"}, 0, "\nverified: starts after ", 295680},
        {"a C3 with a 5.25-inch disk", {"--machine", "c3", "--disk", "5"}, 2,
         "spindisk: --machine c3 takes 8-inch disks, and --disk 5 is 5.25-inch\n", 0},
        {"16 KB of RAM", {"--ram", "16"}, 1, "spindisk: the disk does not boot: ", 0},
        {"32 KB of RAM", {"--ram", "32"}, 0, " at 983040 Hz with 32 KB RAM, runs 100.0 ms without a crash\n", 92160},
        {"an unknown machine", {"--machine", "c5"}, 2,
         "spindisk: --machine wants c1p, c1p-2mhz, c4p, c3, 400, c2-serial or c3-serial, not 'c5'\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Args args = {"make", dir.file("p.bin"), "--load", "4000", "-o", dir.file("p.img"), "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult r = spindisk(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(contains(c.status == 0 ? r.out : r.err, c.says)) << r.out << r.err;
        if (c.image_size > 0) {
            EXPECT_EQ(read_file(dir.file("p.img")).size(), c.image_size);
        } else {
            EXPECT_FALSE(file_exists(dir.file("p.img")));
        }
        if (file_exists(dir.file("p.img"))) std::remove(dir.file("p.img").c_str());
    }
}

}  // namespace
