// The page's C functions: what they hand the page is what the command-line
// tools write for the same input, refusals carry no bytes, and a machine
// booted from the page's bytes shows the program's screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "sim/boot_rom.h"
#include "sim/sector_writer_program.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "web/web_api.h"

namespace {

// Result and MachineHandle own a handle from the web API and release it with web_result_free or
// web_machine_free on leaving scope, so an ASSERT that ends a test early still frees it.
struct ResultFree {
    void operator()(WebResult* r) const { web_result_free(r); }
};
using Result = std::unique_ptr<WebResult, ResultFree>;
struct MachineFree {
    void operator()(WebMachine* m) const { web_machine_free(m); }
};
using MachineHandle = std::unique_ptr<WebMachine, MachineFree>;

// Copies web_result_size bytes starting at web_result_bytes; a refusal reports size 0, which gives
// an empty Bytes.
Bytes result_bytes(const Result& r) { return Bytes(web_result_bytes(r.get()), web_result_bytes(r.get()) + web_result_size(r.get())); }
// The JSON is copied out, so the string stays usable after a temporary Result, as in
// result_json(make(...)), is freed at the end of the full expression.
std::string result_json(const Result& r) { return web_result_json(r.get()); }
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The greeting program of examples/hello.s, loaded and started at $0300.
Bytes hello_program() { return read_file(std::string(SPIN_SOURCE_DIR) + "/examples/hello.bin"); }

// Fixed arguments: the name "prog.bin", no start address, 5 for a 5.25-inch disk and the standard
// loader. The 0 sits in the position that ARefusalSaysWhichFieldAndWhetherAllowErrorsHelps sets to
// 1 to allow error findings.
Result make(const Bytes& program, const char* load, const char* output = "65d", const char* input_format = "auto",
            const char* label = "") {
    return Result(web_make_disk(program.data(), program.size(), "prog.bin", input_format, load, "", 5, label,
                                "standard", 0, output));
}

// The text's character codes, with no terminating zero.
Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each case is built twice: once by the spindisk make command in a fresh directory, and once by
// web_make_disk with matching fields. The two outputs must match byte for byte. Each make list
// must end with the output file's name, because c.make.back() is the file that is compared.
TEST(WebMake, WritesWhatSpindiskMakeWrites) {
    struct Case { const char* name; Bytes input; const char* input_format; const char* load; const char* start;
                  int inches; const char* label; const char* loader; const char* output; std::vector<std::string> make; };
    // A JMP to itself at $0300, as 65V monitor text that starts it there.
    const Bytes monitor_text = text_bytes(".0300/4C\r00\r03\r.0300G");
    // The cases cover both disk sizes, raw and 65V monitor input, the three output formats and the
    // three loaders. The page's load field gets "$0300" and "0x1000", where the command line gets
    // the bare digits.
    const Case cases[] = {
        {"raw, a label", runnable_pattern(5000, 5, 0x0300), "auto", "$0300", "", 5, "GAME", "standard", "65d",
         {"--load", "0300", "--label", "GAME", "-o", "out.65d"}},
        {"raw 8-inch, started elsewhere, HFE", runnable_pattern(7000, 6, 0x1200, 0x0200), "raw", "0x1000", "1200", 8, "", "standard", "hfe",
         {"--disk", "8", "--load", "1000", "--start", "1200", "-o", "out.hfe"}},
        {"65V text, osiemu stream", monitor_text, "auto", "", "", 5, "", "standard", "osi", {"-o", "out.os5"}},
        {"fast loader, 8-inch", runnable_pattern(9000, 8, 0x0400), "raw", "0400", "", 8, "", "fast", "65d",
         {"--disk", "8", "--loader", "fast", "--load", "0400", "-o", "out.65d"}},
        {"boot track code", runnable_pattern(600, 7, 0x2200), "auto", "", "", 5, "", "boot-track", "65d", {"--boot-track", "-o", "out.65d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("prog.bin"), c.input);
        // spindisk gets the relative name prog.bin, which resolves because working_directory is
        // the temp directory; the output file lands there too.
        std::vector<std::string> command = {spindisk_binary(), "make", "prog.bin"};
        command.insert(command.end(), c.make.begin(), c.make.end());
        ProcessOptions in_dir;
        in_dir.working_directory = dir.path().string();
        const ProcessResult made = run_process(command, in_dir);
        ASSERT_EQ(made.status, 0) << made.err;
        // Every argument comes from the case, and the allow-errors argument is 0. A case with
        // error findings would therefore be refused here rather than written.
        const Result r(web_make_disk(c.input.data(), c.input.size(), "prog.bin", c.input_format, c.load, c.start,
                                     c.inches, c.label, c.loader, 0, c.output));
        EXPECT_TRUE(contains(result_json(r), "\"ok\":true")) << result_json(r);
        // The page's result must also carry the verification text, showing that its made disk was
        // checked to start.
        EXPECT_TRUE(contains(result_json(r), "verified: starts after ")) << result_json(r);
        EXPECT_EQ(result_bytes(r), read_file(dir.file(c.make.back())));
    }
}

// For each bad input, the JSON's error field holds the expected message and the result carries no
// bytes.
TEST(WebMake, RefusesWithAReasonAndNoBytes) {
    struct Case { const char* name; Bytes program; const char* load; const char* output; const char* error; };
    const Case cases[] = {
        {"a load address that is no address", hello_program(), "0300x", "65d",
         "the load address wants one to four hex digits ($0300, 0x0300, 0300), not '0300x'"},
        {"no load address", hello_program(), "", "65d", "'prog.bin' is a raw program: give its load address with --load"},
        {"no such output", hello_program(), "0300", "d64", "no output format 'd64'"},
        // Loaded over the loader's page zero: an error-level finding.
        {"over the loader", hello_program(), "0080", "65d", "the disk would not boot or would not load the program intact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = make(c.program, c.load, c.output);
        // The message is matched between the "error" key's opening quote and a closing quote, so
        // the whole field value must equal it.
        EXPECT_TRUE(contains(result_json(r), std::string("\"error\":\"") + c.error + "\"")) << result_json(r);
        EXPECT_EQ(web_result_size(r.get()), 0u);
    }
    // Beyond the refusal, the findings must list the load over the loader as an error-level
    // finding with code loader_memory.
    EXPECT_TRUE(contains(result_json(make(hello_program(), "0080")), "\"level\":\"error\",\"code\":\"loader_memory\""));
}

// The page puts a refusal next to the field at fault, and offers "allow
// errors" only where ticking it writes the disk.
TEST(WebMake, ARefusalSaysWhichFieldAndWhetherAllowErrorsHelps) {
    // 385 characters: one more than 64 directory entries of six hold.
    const std::string long_label(385, 'A');
    // A null label stands for long_label, which the call below substitutes. "10000" is a load of
    // five hex digits, and "G0" is a start that is not hex.
    struct Case { const char* name; const char* load; const char* start; const char* label; const char* part; };
    const Case cases[] = {
        {"load", "10000", "", "", "\"field\":\"load\""},
        {"start", "0300", "G0", "", "\"field\":\"start\""},
        {"label", "0300", "", nullptr, "\"field\":\"label\""},
        {"error findings", "0080", "", "", "\"refused_findings\":true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes program = hello_program();
        const std::string json = result_json(Result(web_make_disk(program.data(), program.size(), "prog.bin", "auto", c.load,
                                                                  c.start, 5, c.label ? c.label : long_label.c_str(),
                                                                  "standard", 0, "65d")));
        EXPECT_TRUE(contains(json, c.part)) << json;
        // Each refusal, whichever field is at fault, still carries a findings array.
        EXPECT_TRUE(contains(json, "\"findings\":[")) << json;
    }
    const Bytes program = hello_program();
    // The same load over the loader's page zero, with 1 in the allow-errors position, is not
    // refused for its findings.
    const Result allowed(web_make_disk(program.data(), program.size(), "prog.bin", "auto", "0080", "", 5, "", "standard",
                                       1, "65d"));
    EXPECT_FALSE(contains(result_json(allowed), "refused_findings")) << result_json(allowed);
}

// Make's check boots a fast loader disk on a 1 MHz machine, and says so:
// the page offers the same machine so that both times agree.
TEST(WebMake, TheCheckNamesItsMachineAndClock) {
    // boot_hz is handed unchanged to web_machine_boot_at. The fast-loader case gives 983040, the
    // clock its check reports, so the page's boot runs at the check's clock.
    struct Case { const char* name; int inches; const char* loader; const char* check; double boot_hz; };
    const Case cases[] = {
        {"5.25-inch", 5, "standard", "\"check\":{\"machine\":\"c1p\",\"cpu_hz\":983040,\"seconds\":", 0},
        {"8-inch, fast loader", 8, "fast", "\"check\":{\"machine\":\"c3\",\"cpu_hz\":983040,\"seconds\":", 983040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes program = hello_program();
        const Result made(web_make_disk(program.data(), program.size(), "prog.bin", "auto", "0300", "", c.inches, "",
                                        c.loader, 0, "65d"));
        const std::string json = result_json(made);
        // c.check ends at "seconds":, so the text right after it is the check's time; std::stod
        // reads that number and stops at the following comma or brace.
        const size_t at = json.find(c.check);
        ASSERT_NE(at, std::string::npos) << json;
        const double seconds = std::stod(json.substr(at + std::string(c.check).size()));
        const Bytes disk = result_bytes(made);
        const MachineHandle machine(web_machine_boot_at(disk.data(), disk.size(), "prog.65d", "", c.boot_hz));
        ASSERT_STREQ(web_machine_error(machine.get()), "");
        const std::string boot = web_machine_boot_json(machine.get());
        // "\"seconds\":" is ten characters long, which is why the boot's number is read from
        // boot_at + 10.
        const size_t boot_at = boot.find("\"seconds\":");
        ASSERT_NE(boot_at, std::string::npos) << boot;
        // The check's time is rounded to whole microseconds before comparing. For example,
        // 1.4123456 becomes 1.412346, which the boot JSON's value must match.
        EXPECT_DOUBLE_EQ(std::stod(boot.substr(boot_at + 10)), std::round(seconds * 1e6) / 1e6) << boot;
    }
}

// Each disk format is made with the label HELLO and listed by its file name. An empty source
// string is found in any JSON, so the .65d case checks only the listing.
TEST(WebList, ListsEveryDiskFormatAndNamesWhatIsNoDisk) {
    struct Case { const char* name; const char* format; const char* source; };
    const Case cases[] = {
        {"hello.65d", "65d", ""},
        {"hello.hfe", "hfe", "HFE file, 40 tracks"},
        {"hello.os5", "osi", "osiemu bit stream, 40 tracks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Positional arguments: load "0300", output format c.format, input format "raw", label
        // "HELLO".
        const Bytes disk = result_bytes(make(hello_program(), "0300", c.format, "raw", "HELLO"));
        const Result listed(web_list_disk(disk.data(), disk.size(), c.name));
        const std::string json = result_json(listed);
        EXPECT_TRUE(contains(json, "\"listing\":{")) << json;
        EXPECT_TRUE(contains(json, "\"lines\":[\"HELLO\"]")) << json;
        EXPECT_TRUE(contains(json, c.source)) << json;
    }
    const Bytes image = result_bytes(make(hello_program(), "0300"));
    // Only the first 1000 bytes of a .65d image are passed, under a name with no disk extension;
    // the error starts with that name and byte count.
    const Result nothing(web_list_disk(image.data(), 1000, "x.bin"));
    EXPECT_TRUE(contains(result_json(nothing), "\"error\":\"'x.bin' is 1000 bytes; ")) << result_json(nothing);
}

// Every disk is named hello.65d. An empty machine name leaves the choice to the web API, which
// these tests see pick the 983040 Hz c1p for a 5.25-inch disk.
MachineHandle boot(const Bytes& disk, const char* machine = "") {
    return MachineHandle(web_machine_boot(disk.data(), disk.size(), "hello.65d", machine));
}

TEST(WebMachine, BootsToTheProgramsScreen) {
    const Result made = make(hello_program(), "0300");
    const MachineHandle machine = boot(result_bytes(made));
    ASSERT_STREQ(web_machine_error(machine.get()), "");
    EXPECT_EQ(web_machine_cpu_hz(machine.get()), 983040.0);
    EXPECT_TRUE(contains(web_machine_boot_json(machine.get()), "\"result\":\"started\",\"ok\":true,"));
    // Right after boot the greeting is not yet on screen; it appears only after the runs below.
    EXPECT_FALSE(contains(web_machine_screen_text(machine.get()), "HELLO"));
    // The boot takes 1.41 s at 983040 Hz; two seconds in slices of 1/50 s.
    const double slice = 983040.0 / 50;
    // Each slice is 19660.8 cycles, and every call must return 1.
    for (int i = 0; i < 100; i++) ASSERT_EQ(web_machine_run(machine.get(), slice), 1);
    // The C1P's monitor shows 24 x 24 from $D085; the greeting is at $D0C5,
    // the window's third row.
    const std::string blank(24, ' ');
    const std::string text = web_machine_screen_text(machine.get());
    // Each row is 24 characters plus a newline, so 3 * 25 = 75 characters cover the first three
    // rows: two blank rows, then the greeting padded to 24.
    EXPECT_EQ(text.substr(0, 3 * 25), blank + "\n" + blank + "\nHELLO FROM SPINLOAD     \n") << text;
    // Every one of the 24 shown rows ends with a newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
    const std::string state = web_machine_state_json(machine.get());
    EXPECT_TRUE(contains(state, "\"machine\":\"c1p\",")) << state;
    EXPECT_TRUE(contains(state, "\"pc\":781,")) << state;  // $030D, the program's JMP to itself
    EXPECT_TRUE(contains(state, "\"track_count\":40,")) << state;
    // 5.25-inch: 300 rpm, so one revolution is 200 ms.
    EXPECT_TRUE(contains(state, "\"revolution_ms\":200.000000,")) << state;
    EXPECT_TRUE(contains(state, "{\"track\":1,\"revolutions\":")) << state;
    // 24 columns of 8 pixels give 192, and so do 24 rows of 8.
    EXPECT_EQ(web_machine_screen_width(machine.get()), 24 * 8);
    EXPECT_EQ(web_machine_screen_height(machine.get()), 24 * 8);
}

// A machine that cannot take the disk, or does not exist, yields an error string; a non-empty
// error skips the clock and screen checks. For the c4p, 64 by 32 characters at 8 pixels give 512
// by 256.
TEST(WebMachine, TheMachineMenu) {
    const Result made = make(hello_program(), "0300");
    const Bytes disk = result_bytes(made);
    struct Case { const char* machine; const char* error; double cpu_hz; int width; int height; };
    const Case cases[] = {
        {"", "", 983040, 24 * 8, 24 * 8},
        {"c1p-2mhz", "", 1966080, 24 * 8, 24 * 8},
        {"c4p", "", 1966080, 64 * 8, 32 * 8},
        {"c3", "the c3 takes 8-inch disks, and this one is 5.25-inch", 0, 0, 0},
        {"pet", "no machine 'pet'", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        const MachineHandle machine = boot(disk, c.machine);
        EXPECT_STREQ(web_machine_error(machine.get()), c.error);
        // An empty expected error means the boot succeeded and the handle can be queried.
        if (*c.error) continue;
        EXPECT_EQ(web_machine_cpu_hz(machine.get()), c.cpu_hz);
        EXPECT_EQ(web_machine_screen_width(machine.get()), c.width);
        EXPECT_EQ(web_machine_screen_height(machine.get()), c.height);
    }
    const Result machines(web_machines());
    const std::string json = result_json(machines);
    EXPECT_TRUE(contains(json, "{\"name\":\"c4p\",\"summary\":")) << json;
    // The C1P: 983040 Hz, 24 x 24 shown of 32 x 32; a serial machine shows no video.
    EXPECT_TRUE(contains(json, "\"console\":\"video\",\"cpu_hz\":983040,\"columns\":32,\"rows\":32,"
                               "\"shown_columns\":24,\"shown_rows\":24}")) << json;
    EXPECT_TRUE(contains(json, "\"console\":\"serial\",\"cpu_hz\":1966080,\"columns\":0,")) << json;
    // A 5.25-inch disk is no disk for an 8-inch drive at any clock.
    const MachineHandle slow(web_machine_boot_at(disk.data(), disk.size(), "hello.65d", "c3", 983040));
    EXPECT_STREQ(web_machine_error(slow.get()), "the c3 takes 8-inch disks, and this one is 5.25-inch");
}

TEST(WebMachine, TypedKeysWaitForTheProgram) {
    const Result made = make(hello_program(), "0300");
    const MachineHandle machine = boot(result_bytes(made));
    // The greeting program never reads the keyboard: the keys stay queued.
    EXPECT_EQ(web_machine_type(machine.get(), "AB\\r"), 1);
    EXPECT_EQ(web_machine_type(machine.get(), "~"), 0);
    // Two emulated seconds, after which the program is running and could have read keys.
    ASSERT_EQ(web_machine_run(machine.get(), 983040.0 * 2), 1);
    web_machine_rub_out(machine.get());
    // After the rub-out the queue still reports four keys, so the program consumed none of them.
    EXPECT_TRUE(contains(web_machine_state_json(machine.get()), "\"keys_waiting\":4,"));
}

// The disk is made with the fast loader at either size. The reply starts with the disk size and
// its default machine: c1p for 5.25-inch, c3 for 8-inch.
TEST(WebMachine, TheMachinesThatTakeTheDisk) {
    struct Case {
        int inches;
        const char* json;
    } cases[] = {
        {5, "{\"ok\":true,\"disk\":\"5.25-inch\",\"default\":\"c1p\",\"machines\":[{\"name\":\"c1p\","},
        {8, "{\"ok\":true,\"disk\":\"8-inch\",\"default\":\"c3\",\"machines\":[{\"name\":\"c1p\","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inches);
        const Bytes program = hello_program();
        const Result made(web_make_disk(program.data(), program.size(), "prog.bin", "auto", "0300", "", c.inches, "",
                                        "fast", 0, "65d"));
        const Bytes disk = result_bytes(made);
        const Result machines(web_machines_for_disk(disk.data(), disk.size(), "hello.65d"));
        const std::string json = result_json(machines);
        // rfind with position 0 finds c.json only at the start, so this checks that the reply
        // begins with it.
        EXPECT_EQ(json.rfind(c.json, 0), 0u) << json;
        // The C3's board never had 5.25-inch drives; the others had both.
        const bool eight = c.inches == 8;
        // c3 and c3-serial appear only for the 8-inch disk, while the Model 400 board, listed with
        // both disk sizes, appears for each.
        EXPECT_EQ(contains(json, "{\"name\":\"c3\","), eight) << json;
        EXPECT_EQ(contains(json, "{\"name\":\"c3-serial\","), eight) << json;
        EXPECT_TRUE(contains(json, "{\"name\":\"400\",\"summary\":\"Model 400 board, ")) << json;
        EXPECT_TRUE(contains(json, "\"disks\":[\"5.25-inch\",\"8-inch\"],\"console\":\"serial\",")) << json;
    }
    // A thousand zero bytes are no disk: the reply is ok:false, with an error that begins with the
    // name and size.
    const Bytes zeros(1000, 0);
    const Result none(web_machines_for_disk(zeros.data(), zeros.size(), "zeros.bin"));
    EXPECT_TRUE(contains(result_json(none), "\"ok\":false,\"error\":\"'zeros.bin' is 1000 bytes; ")) << result_json(none);
}

// Sends "OK" to the serial console at $FC00 and waits.
Bytes serial_ok_program() {
    // Raw code meant to be loaded at $0300. The BEQ offset F9 is -7 from $0316, landing on WAIT at
    // $030F; the final JMP targets its own address, so the program keeps running after sending.
    return {
        0xA9, 0x03,        // 0300       LDA #$03
        0x8D, 0x00, 0xFC,  // 0302       STA $FC00     ; master reset
        0xA9, 0x11,        // 0305       LDA #$11      ; divide by 16, 8 bits, 2 stop bits
        0x8D, 0x00, 0xFC,  // 0307       STA $FC00
        0xA9, 0x4F,        // 030A       LDA #'O'
        0x8D, 0x01, 0xFC,  // 030C       STA $FC01     ; the transmitter is idle
        0xAD, 0x00, 0xFC,  // 030F WAIT  LDA $FC00
        0x29, 0x02,        // 0312       AND #$02
        0xF0, 0xF9,        // 0314       BEQ WAIT
        0xA9, 0x4B,        // 0316       LDA #'K'
        0x8D, 0x01, 0xFC,  // 0318       STA $FC01
        0x4C, 0x1B, 0x03,  // 031B HALT  JMP HALT
    };
}

// The c2-serial terminal is 80 by 24 characters at 8 pixels each. It runs 100 slices of 1/50 s at
// 1966080 Hz, two emulated seconds.
TEST(WebMachine, ASerialMachineShowsItsTerminal) {
    const Bytes disk = result_bytes(make(serial_ok_program(), "0300"));
    const MachineHandle machine = boot(disk, "c2-serial");
    ASSERT_STREQ(web_machine_error(machine.get()), "");
    EXPECT_EQ(web_machine_screen_width(machine.get()), 80 * 8);
    EXPECT_EQ(web_machine_screen_height(machine.get()), 24 * 8);
    for (int i = 0; i < 100; i++) ASSERT_EQ(web_machine_run(machine.get(), 1966080.0 / 50), 1);
    const std::string text = web_machine_screen_text(machine.get());
    // The first row is "OK" padded with 78 spaces to 80 columns, plus a newline: 81 characters.
    EXPECT_EQ(text.substr(0, 81), "OK" + std::string(78, ' ') + "\n") << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
    EXPECT_EQ(web_machine_type(machine.get(), "~"), 1) << "a terminal types any ASCII";
}

// ROM list lines are tab-separated size, address and file name, one per ROM in the order of roms'
// bytes. The boot ROM's empty address places it at the top, $F800-$FFFF in the accepted case.
TEST(WebMachine, RomsFromThePage) {
    const Bytes disk = result_bytes(make(hello_program(), "0300"));
    const BootRom ours = build_boot_rom();
    // The accepted list's sizes, 256 and 2048, must add up to this buffer's length; the last
    // case's 4096 does not, so its list is refused.
    Bytes roms(0x100 + ours.size(), 0xEA);  // a page at $A000, then our boot ROM at the top
    std::copy(ours.begin(), ours.end(), roms.begin() + 0x100);
    struct Case {
        const char* list;
        const char* error;
    } cases[] = {
        {"256\tA000\tpage.rom\n2048\t\tboot.rom", ""},
        {"256\tF800\tpage.rom\n2048\t\tboot.rom", "'page.rom' at $F800-$F8FF and 'boot.rom' at $F800-$FFFF overlap"},
        {"256\tC000\tpage.rom\n2048\t\tboot.rom",
         "'page.rom' at $C000-$C0FF covers the disk controller, video and keyboard at $C000-$DFFF"},
        {"256\tA0G0\tpage.rom\n2048\t\tboot.rom", "the address of 'page.rom' wants one to four hex digits, not 'A0G0'"},
        {"256\tA000\tpage.rom\n4096\t\tboot.rom", "the ROM list does not match the ROM bytes"},
    };
    // Each case either fails with the exact error, or boots and shows the greeting after two
    // emulated seconds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const MachineHandle machine(web_machine_boot_with_roms(disk.data(), disk.size(), "hello.65d", "", roms.data(),
                                                               roms.size(), c.list));
        EXPECT_STREQ(web_machine_error(machine.get()), c.error);
        if (*c.error) continue;
        const std::string json = web_machine_boot_json(machine.get());
        // Addresses are reported in decimal: 40960-41215 is $A000-$A0FF and 63488-65535 is
        // $F800-$FFFF.
        EXPECT_TRUE(contains(json, "\"ram_kb\":40,\"own_rom\":true,\"roms\":[{\"file\":\"page.rom\",\"start\":40960,"
                                   "\"end\":41215},{\"file\":\"boot.rom\",\"start\":63488,\"end\":65535}]")) << json;
        for (int i = 0; i < 100; i++) ASSERT_EQ(web_machine_run(machine.get(), 983040.0 / 50), 1);
        EXPECT_TRUE(contains(web_machine_screen_text(machine.get()), "HELLO FROM SPINLOAD")) << web_machine_screen_text(machine.get());
    }
}

// The same refusal form as web_list_disk and web_machines_for_disk give for bytes that are no
// disk: the name and size come first.
TEST(WebMachine, RefusesBytesThatAreNoDisk) {
    const Bytes bytes(1000, 0);
    const MachineHandle machine(web_machine_boot(bytes.data(), bytes.size(), "zeros.bin", ""));
    EXPECT_TRUE(contains(web_machine_error(machine.get()), "'zeros.bin' is 1000 bytes; ")) << web_machine_error(machine.get());
}

// The page offers the disk as the program left it: nothing until the
// program has written; then the disk in the format asked for, which boots
// to the program finding its sector (see tests/sim/sector_writer.s).
TEST(WebMachine, OffersTheDiskTheProgramWrote) {
    const Bytes disk = result_bytes(make(sector_writer_program(), "0300"));
    const MachineHandle machine(web_machine_boot(disk.data(), disk.size(), "writer.65d", ""));
    ASSERT_STREQ(web_machine_error(machine.get()), "");
    // Before the program runs nothing has been written, so the saved disk is only the
    // written:false reply, with no bytes.
    const Result before(web_machine_saved_disk(machine.get(), "osi"));
    EXPECT_EQ(result_json(before), "{\"ok\":true,\"written\":false}");
    EXPECT_EQ(web_result_size(before.get()), 0u);

    // Three emulated seconds let the program boot, write its sector and show WROTE.
    ASSERT_EQ(web_machine_run(machine.get(), 983040.0 * 3), 1);
    EXPECT_TRUE(contains(web_machine_screen_text(machine.get()), "WROTE")) << web_machine_screen_text(machine.get());
    EXPECT_TRUE(contains(web_machine_state_json(machine.get()), "\"tracks_written\":[5],"));
    const Result saved(web_machine_saved_disk(machine.get(), "osi"));
    // The saved name swaps the input's extension: writer.65d becomes writer-saved.os5 for the osi
    // format, and the tracks list matches tracks_written.
    EXPECT_EQ(result_json(saved), "{\"ok\":true,\"written\":true,\"tracks\":[5],\"name\":\"writer-saved.os5\"}");
    const Bytes stream = result_bytes(saved);
    EXPECT_EQ(stream.size(), 133376u);
    // Written into the middle of old frames, the track is more than a .65d holds.
    const Result refused(web_machine_saved_disk(machine.get(), "65d"));
    EXPECT_TRUE(contains(result_json(refused), "\"error\":\"the disk cannot be saved as .65d image: a .65d holds")) << result_json(refused);
    EXPECT_EQ(web_result_size(refused.get()), 0u);

    // Booting the saved stream, the program finds the sector written in the first run, so the
    // write survived the save.
    const MachineHandle again(web_machine_boot(stream.data(), stream.size(), "writer-saved.os5", ""));
    ASSERT_EQ(web_machine_run(again.get(), 983040.0 * 3), 1);
    EXPECT_TRUE(contains(web_machine_screen_text(again.get()), "FOUND")) << web_machine_screen_text(again.get());
}

}  // namespace
