// spindisk boot as a user runs it: SpinLoad makes the image, spindisk boots
// it, and stdout, stderr and the exit status say how it went.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "format/hfe_writer.h"
#include "format/osi_stream_reader.h"
#include "image/image_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Finds part anywhere in text; an empty part always matches, because find of an empty string
// succeeds at position 0.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Bundles a temporary directory with the two paths make_image fills in, both naming files inside
// dir, so the paths are only meaningful while this Made lives.
struct Made {
    TempDir dir;
    std::string program;
    std::string image;
};

// prog.bin (5000 bytes unless told) and an image of it made by SpinLoad with
// these options; the program waits in a loop at its start (-e, else -l).
void make_image(Made& made, const std::vector<std::string>& spinload_options, size_t size = 5000) {
    // Both names are fixed, so one Made holds one program and one image; calling make_image twice
    // on it overwrites them.
    made.program = made.dir.file("prog.bin");
    made.image = made.dir.file("prog.65d");
    uint16_t load = 0, start = 0;
    bool has_start = false;
    for (const std::string& option : spinload_options) {
        // Reads the text after the two-letter flag as hex and keeps 16 bits, so "-l0300" gives
        // 0x300 (768); a bare flag such as "-8" gives 0, and non-hex text makes stoul throw.
        const auto value = static_cast<uint16_t>(option.size() > 2 ? std::stoul(option.substr(2), nullptr, 16) : 0);
        // rfind at position 0 is a prefix test, so "-l0300" sets load and other options leave it
        // alone.
        if (option.rfind("-l", 0) == 0) load = value;
        // The comma operator does both assignments under the one if.
        if (option.rfind("-e", 0) == 0) has_start = true, start = value;
    }
    // Without -e the program is entered at its first byte, matching what the comment above says
    // SpinLoad assumes.
    if (!has_start) start = load;
    // The last argument is where the entry lies inside the program: "-l0300 -e0456" gives 0x156
    // (342); the cast wraps the difference to 16 bits if start were below load.
    write_file(made.program, runnable_pattern(size, 21, start, static_cast<uint16_t>(start - load)));
    // SpinLoad's command line is its options as given, then the input program, then the output
    // image.
    std::vector<std::string> argv = {spinload_binary()};
    argv.insert(argv.end(), spinload_options.begin(), spinload_options.end());
    argv.push_back(made.program);
    argv.push_back(made.image);
    const ProcessResult made_image = run_process(argv);
    // A fatal failure here returns only from make_image, not from the calling test, and marks that
    // test failed with SpinLoad's stderr.
    ASSERT_EQ(made_image.status, 0) << made_image.err;
}

// Checks the plain-text report of a clean boot, exit 0 and nothing on stderr.
TEST(SpindiskBootE2E, AGoodImageBootsIntact) {
    Made made;
    make_image(made, {"-l0300"});
    const ProcessResult r = run_process({spindisk_binary(), "boot", made.image, "--expect", made.program});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "Started at $0300 after ")) << r.out;
    // The end address is load plus size minus one: $0300 + 5000 - 1 = $1687.
    EXPECT_TRUE(contains(r.out, "Program: intact at $0300-$1687 (5000 bytes)\n")) << r.out;
    // Pins one row of the per-track table: $0300-$0AFC is 2045 bytes inclusive ($0AFC - $0300 +
    // 1).
    EXPECT_TRUE(contains(r.out, "\n    1      8  $0300-$0AFC   2045            2     0  0\n")) << r.out;
}

// The JSON report carries the same facts as numbers in decimal.
TEST(SpindiskBootE2E, JsonSaysTheSame) {
    Made made;
    make_image(made, {"-l0300", "-e0456"});
    const ProcessResult r = run_process({spindisk_binary(), "boot", "--json", made.image, "--expect", made.program});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("{\"json_version\":1,\"result\":\"started\",\"ok\":true,", 0), 0u) << r.out;
    // 1110 is the -e0456 entry in decimal ($0456), and 768 below is the load address $0300.
    EXPECT_TRUE(contains(r.out, "\"start_address\":1110,")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"registers\":{\"a\":76,\"x\":255,\"y\":3,\"s\":0,")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"program\":{\"checked\":true,\"intact\":true,\"load_address\":768,\"size\":5000,")) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    // The whole report is one line ending in a newline, so exactly one '\n' appears.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST(SpindiskBootE2E, StoresPastTheProgramsEndAreAWarning) {
    // 48567 bytes end at $BFFF; the loader's last page stores one more byte,
    // at $C000, where nothing reads it back. The machine starts the program.
    Made made;
    // $0249 is 585; 585 + 48567 - 1 = 49151 = $BFFF, so the program fills memory right up to
    // $C000.
    make_image(made, {"-l0249"}, 48567);
    const ProcessResult text = run_process({spindisk_binary(), "boot", made.image, "--expect", made.program});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    // Unlike the first test, this checks the report starts with the start line.
    EXPECT_EQ(text.out.rfind("Started at $0249 after ", 0), 0u) << text.out;
    EXPECT_TRUE(contains(text.out, "\nWarning: 1 of the read-back errors lie outside the program ($0249-$BFFF): "
                                   "the loader stores whole pages, and the program does not need those bytes\n"))
        << text.out;
    EXPECT_TRUE(contains(text.out, "\nProgram: intact at $0249-$BFFF (48567 bytes)\n")) << text.out;

    // Even without --expect, the JSON counts the error at $C000 as outside the program and repeats
    // the warning, and still exits 0.
    const ProcessResult json = run_process({spindisk_binary(), "boot", "--json", made.image});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out.rfind("{\"json_version\":1,\"result\":\"started\",\"ok\":true,", 0), 0u) << json.out;
    EXPECT_TRUE(contains(json.out, "\"read_back_errors\":1,\"read_back_errors_outside_program\":1,"
                                   "\"warnings\":[\"1 of the read-back errors lie outside the program"))
        << json.out;
}

// Each case boots an image that goes wrong in a different way; a failed boot exits 1 and reports
// on stdout, leaving stderr empty.
TEST(SpindiskBootE2E, FailedBootsExitOne) {
    struct Case {
        const char* name;
        std::vector<std::string> spinload_options;
        std::vector<std::string> boot_options;
        bool other_program;  // --expect a file other than the one on the disk
        const char* says;
    } cases[] = {
        {"8-inch on a 1 MHz machine", {"-8", "-l0300"}, {"--cpu-hz", "983040"}, false, "bytes were lost to overruns"},
        {"a lead-in inside the index pulse", {"-l0300"}, {"--lead-in-us", "2000", "--max-seconds", "5"}, false,
         "Boot failed: "},
        {"the wrong program expected", {"-l0400"}, {}, true,
         "Program: differs from the file at $0400-$1787 (5000 bytes): first at "},
    };
    for (const Case& c : cases) {
        // Tags any failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        Made made;
        make_image(made, c.spinload_options);
        std::vector<std::string> argv = {spindisk_binary(), "boot", made.image, "--expect", made.program};
        argv.insert(argv.end(), c.boot_options.begin(), c.boot_options.end());
        // The program file is rewritten only after the image was built, so the disk keeps the
        // original while --expect compares it with other bytes.
        if (c.other_program) write_file(made.program, pattern_bytes(5000, 22));
        const ProcessResult r = run_process(argv);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(contains(r.out, c.says)) << r.out;
    }
}

// Builds the image in-process with build() rather than by running SpinLoad, since this case needs
// the fast loader.
TEST(SpindiskBootE2E, TheFastLoaderAtOneMegahertzAndTooSlow) {
    TempDir dir;
    ImageOptions options = loader_options(DiskFormat::full, 0x0300);
    options.loader = LoaderKind::fast;
    const Bytes program = runnable_pattern(9000, 4, 0x0300);
    write_file(dir.file("prog.bin"), program);
    write_file(dir.file("fast.65d"), build(options, program));
    // The vector ends with "--cpu-hz" so each run below appends its own clock rate first.
    const std::vector<std::string> boot = {spindisk_binary(), "boot", dir.file("fast.65d"), "--expect",
                                           dir.file("prog.bin"), "--cpu-hz"};

    // Each run starts again from boot, so options from one run never carry into the next.
    std::vector<std::string> argv = boot;
    argv.push_back("983040");
    const ProcessResult good = run_process(argv);
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_EQ(good.err, "");
    EXPECT_TRUE(contains(good.out, "Disk: 8-inch, SpinLoad's fast boot loader, start address $0300\n")) << good.out;
    // 9000 bytes from $0300 end at $0300 + 8999 = $2627.
    EXPECT_TRUE(contains(good.out, "Program: intact at $0300-$2627 (9000 bytes)\n")) << good.out;

    // 700 kHz is too slow for 44 us bytes: the loader stops on track 1, and
    // the 64-column screen shows its message on row 3 from column 5.
    argv = boot;
    // --screen adds the screen dump whose rows the check below matches by their leading '|'.
    argv.insert(argv.end(), {"700000", "--screen"});
    const ProcessResult slow = run_process(argv);
    EXPECT_EQ(slow.status, 1);
    EXPECT_EQ(slow.err, "");
    EXPECT_TRUE(contains(slow.out, "Boot failed: read error on track 1: the loader stopped with its message on the "
                                   "screen after "))
        << slow.out;
    EXPECT_TRUE(contains(slow.out, "\n|     track 01 read error ")) << slow.out;

    argv = boot;
    argv.insert(argv.end(), {"700000", "--json"});
    const ProcessResult json = run_process(argv);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out.rfind("{\"json_version\":1,\"result\":\"read_error\",\"ok\":false,", 0), 0u) << json.out;
    // The JSON also says which loader stage the read error came from.
    EXPECT_TRUE(contains(json.out, "\"boot_track\":\"fast_loader\",")) << json.out;
}

// SPIN_SOURCE_DIR must be defined when the test is built so the example can be found in the source
// tree.
TEST(SpindiskBootE2E, TheScreenAfterTheStart) {
    // The bundled example prints a greeting.
    TempDir dir;
    const std::string image = dir.file("hello.65d");
    const ProcessResult made = run_process({spinload_binary(), "-l0300", std::string(SPIN_SOURCE_DIR) + "/examples/hello.bin", image});
    ASSERT_EQ(made.status, 0) << made.err;
    const ProcessResult r = run_process({spindisk_binary(), "boot", image, "--screen"});
    EXPECT_EQ(r.status, 0);
    // With --screen the machine keeps running for 100 ms after the start before the screen is
    // shown.
    EXPECT_TRUE(contains(r.out, "Ran on for 100.0 ms\nScreen, the 24 x 24 a monitor shows from $D085:\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\n|HELLO FROM SPINLOAD     |\n")) << r.out;
}

// Usage errors exit 2 and end with the help hint; errors about the image file itself exit 1
// without it. Every case leaves stdout empty.
TEST(SpindiskBootE2E, BadUsageAndBadFiles) {
    TempDir dir;
    const std::string small = dir.file("small.65d");
    // A 1000-byte file of zeros exists but matches neither image size, so it is rejected by size
    // alone.
    write_file(small, Bytes(1000, 0));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{}, 2, "spindisk: no image given\nTry 'spindisk boot --help'.\n"},
        {{"a.65d", "b.65d"}, 2, "spindisk: one image at a time\nTry 'spindisk boot --help'.\n"},
        {{"a.65d", "--cpu-hz", "fast"}, 2,
         "spindisk: --cpu-hz wants a whole number from 100000 to 100000000, not 'fast'\nTry 'spindisk boot --help'.\n"},
        {{"a.65d", "--cpu-hz", "99999"}, 2,
         "spindisk: --cpu-hz wants a whole number from 100000 to 100000000, not '99999'\nTry 'spindisk boot --help'.\n"},
        {{"a.65d", "--bogus"}, 2, "spindisk: unknown option '--bogus'\nTry 'spindisk boot --help'.\n"},
        {{dir.file("missing.65d")}, 1, "spindisk: cannot open '" + dir.file("missing.65d") + "': no such file\n"},
        {{small}, 1, "spindisk: '" + small + "' is 1000 bytes; an image is 92160 bytes (5.25-inch) or 295680 bytes (8-inch)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> argv = {spindisk_binary(), "boot"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult r = run_process(argv);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// These limits depend on the disk's revolution, so they can only be checked once the image has
// been read, yet they still exit 2 as usage errors.
TEST(SpindiskBootE2E, OptionsThatDependOnTheDisk) {
    Made made;
    make_image(made, {"-l0300"});
    struct Case {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"--index-us", "0"}, "spindisk: --index-us must be above 0 and shorter than a revolution (200000 us)\n"},
        {{"--index-us", "200000"}, "spindisk: --index-us must be above 0 and shorter than a revolution (200000 us)\n"},
        {{"--lead-in-us", "200000"}, "spindisk: --lead-in-us must be shorter than a revolution (200000 us)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> argv = {spindisk_binary(), "boot", made.image};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const ProcessResult r = run_process(argv);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err + "Try 'spindisk boot --help'.\n");
    }
}

// The drive turns the same disk at its own 200 ms whatever the file, but
// an HFE file's track length is the turn, as on a floppy emulator: osiemu's
// osi2hfe writes a whole 3328-byte track block (26624 bit times, 213.0 ms).
TEST(SpindiskBootE2E, TheReportSaysWhereTheTurnComesFrom) {
    Made made;
    make_image(made, {"-l0300"});
    const std::string stream = made.dir.file("prog.os5");
    const std::string hfe = made.dir.file("prog.hfe");
    // Converts the same image to a stream file and to an HFE file so all three forms boot the same
    // disk.
    for (const std::string& out : {stream, hfe}) {
        const ProcessResult converted = run_process({spindisk_binary(), "convert", made.image, out});
        ASSERT_EQ(converted.status, 0) << converted.err;
    }
    DiskSignal signal;
    std::string error;
    // The stream is read back into a signal only so its tracks can be lengthened before writing a
    // second HFE file.
    ASSERT_TRUE(osi_stream_to_signal(read_file(stream), signal, error)) << error;
    // Pads every track with 1 bits to 3328 * 8 = 26624 bit times; resize keeps the existing bits,
    // and would cut any track that was already longer.
    for (TrackSignal& track : signal.tracks) track.bits.resize(3328 * 8, 1);
    Bytes long_hfe;
    ASSERT_TRUE(signal_to_hfe(signal, long_hfe, error)) << error;
    const std::string long_name = made.dir.file("long.hfe");
    write_file(long_name, long_hfe);

    struct Case {
        std::string file;
        const char* text;
        const char* json;
    };
    // Raw images and stream files take the drive's 200 ms; HFE files take their track length, so
    // the padded one gives 26624 bits x 8 us = 212.992 ms, printed as 213.0 in text.
    const Case cases[] = {
        {made.image, ", the drive's 200.0 ms per revolution, ", "\"revolution_ms\":200.000,\"revolution_source\":\"drive\""},
        {stream, ", the drive's 200.0 ms per revolution, ", "\"revolution_ms\":200.000,\"revolution_source\":\"drive\""},
        {hfe, ", 200.0 ms per revolution from the HFE file's track length, ",
         "\"revolution_ms\":200.000,\"revolution_source\":\"hfe_track_length\""},
        {long_name, ", 213.0 ms per revolution from the HFE file's track length, ",
         "\"revolution_ms\":212.992,\"revolution_source\":\"hfe_track_length\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Only the text run passes --expect; the JSON run shows the revolution source does not
        // depend on it.
        const ProcessResult text = run_process({spindisk_binary(), "boot", c.file, "--expect", made.program});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_TRUE(contains(text.out, c.text)) << text.out;
        const ProcessResult json = run_process({spindisk_binary(), "boot", "--json", c.file});
        EXPECT_TRUE(contains(json.out, c.json)) << json.out;
    }
}

}  // namespace
