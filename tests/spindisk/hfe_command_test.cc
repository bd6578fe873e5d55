// spindisk hfe end to end: SpinLoad makes an image, the real spindisk writes
// the HFE file in a temporary directory; streams, status and files compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Ends every usage error below with status 2. File errors, with status 1, end without it.
const std::string USAGE_HINT = "Try 'spindisk hfe --help'.\n";

// Each Workspace owns a fresh temporary directory. spindisk() runs the real binary with "hfe" put
// before the given arguments and the directory passed along, so the tests use bare names like
// "disk.65d" and then list the directory.
struct Workspace {
    TempDir dir;
    ProcessResult spindisk(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"hfe"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_spindisk(dir.path().string(), argv);
    }
    // SpinLoad's image of a program in this directory.
    void make_image(const std::string& name, const Bytes& program, bool eight_inch) {
        // prog.bin stays in the directory. That is why every listing includes it, and why the "not
        // an image" case can use it as a 100-byte file.
        write_file(dir.file("prog.bin"), program);
        std::vector<std::string> argv = {spinload_binary(), "-l0300"};
        if (eight_inch) argv.push_back("-8");
        argv.push_back(dir.file("prog.bin"));
        argv.push_back(dir.file(name));
        const ProcessResult made = run_process(argv);
        // A failed ASSERT here returns only from make_image. The test keeps running and fails
        // again later on the missing image.
        ASSERT_EQ(made.status, 0) << made.err;
    }
};

// Little-endian: the low byte comes first, so the bytes FA 00 read as 250.
uint16_t u16_at(const Bytes& file, size_t offset) {
    return static_cast<uint16_t>(file[offset] | file[offset + 1] << 8);
}

struct FormatCase {
    const char* name;
    bool eight_inch;
    std::string out;
    // Two blocks for the header and the track table, then each track's blocks: (2 + 40 * 49) * 512
    // = 1004544, and (2 + 77 * 82) * 512 = 3233792.
    size_t file_size;   // (2 + tracks * blocks) * 512
    uint8_t tracks;
    // The header's rate is twice the printed bit rate, 250 for 125 kbit/s and 500 for 250 kbit/s.
    // rpm is the printed 300 or 360.
    uint16_t kbps, rpm;
    // 25000 bit times give exactly 25000, while 41667 give 2 * 20834 = 41668.
    uint16_t track_length;  // both sides: 2 * ceil(bits per revolution / 2)
    // The number of 512-byte blocks that hold track_length: 25000 / 512 rounds up to 49, and 41668
    // / 512 rounds up to 82.
    uint16_t blocks;
};

const FormatCase FORMATS[] = {
    {"5.25-inch", false,
     "wrote 'disk.hfe': 5.25-inch, 40 tracks, 1004544 bytes\n"
     "each track: one revolution of 25000 bit times at 125 kbit/s and 300 rpm, 12500 HFE bytes per side"
     " (header: 250 kbit/s)\n"
     // (25000 - 11.7 ms * 125000/s) / 11 bits a frame: 2139 whole frames.
     "lead-in 11700 us: 2139 of each track's 2304 bytes fit in the revolution\n",
     (2 + 40 * 49) * 512, 40, 250, 300, 25000, 49},
    {"8-inch", true,
     "wrote 'disk.hfe': 8-inch, 77 tracks, 3233792 bytes\n"
     "each track: one revolution of 41667 bit times at 250 kbit/s and 360 rpm, 20834 HFE bytes per side"
     " (header: 500 kbit/s)\n"
     // (41667 - 800) / 11 = 3715.2.
     "lead-in 3200 us: 3715 of each track's 3840 bytes fit in the revolution\n",
     (2 + 77 * 82) * 512, 77, 500, 360, 41668, 82},
};

TEST(SpindiskHfe, WritesAFileForEachFormat) {
    for (const FormatCase& c : FORMATS) {
        SCOPED_TRACE(c.name);
        Workspace run;
        run.make_image("disk.65d", pattern_bytes(5000), c.eight_inch);
        const ProcessResult result = run.spindisk({"disk.65d", "disk.hfe"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.out);
        const Bytes file = read_file(run.dir.file("disk.hfe"));
        ASSERT_EQ(file.size(), c.file_size);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "HXCPICFE");
        // The track count, 40 or 77, at byte 9 of the header block.
        EXPECT_EQ(file[9], c.tracks);
        EXPECT_EQ(file[10], 2);
        EXPECT_EQ(u16_at(file, 12), c.kbps);
        EXPECT_EQ(u16_at(file, 14), c.rpm);
        EXPECT_EQ(u16_at(file, 18), 1);
        const size_t last = c.tracks - 1u;
        // The track table starts at the second 512-byte block, with four bytes per track: a block
        // offset, then the length. The last 5.25-inch track starts at block 2 + 39 * 49 = 1913.
        EXPECT_EQ(u16_at(file, 512 + 4 * last), 2 + last * c.blocks);
        EXPECT_EQ(u16_at(file, 512 + 4 * last + 2), c.track_length);
        // No temporary file is left: only the image, the HFE file and SpinLoad's input remain.
        EXPECT_EQ(run.dir.listing(), (std::vector<std::string>{"disk.65d", "disk.hfe", "prog.bin"}));
    }
}

TEST(SpindiskHfe, ReplacesAnExistingFileOnlyWithForce) {
    Workspace run;
    run.make_image("disk.65d", pattern_bytes(100), false);
    const Bytes old = {'o', 'l', 'd'};
    write_file(run.dir.file("disk.hfe"), old);

    // Without --force the existing file is refused with status 1 and kept byte for byte.
    const ProcessResult refused = run.spindisk({"disk.65d", "disk.hfe"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "spindisk: 'disk.hfe' exists (use --force to overwrite)\n");
    EXPECT_EQ(read_file(run.dir.file("disk.hfe")), old);

    const ProcessResult forced = run.spindisk({"--force", "disk.65d", "disk.hfe"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // Replaced by a full 5.25-inch file of 1004544 bytes, with nothing left of the old three
    // bytes.
    EXPECT_EQ(read_file(run.dir.file("disk.hfe")).size(), 1004544u);
    EXPECT_EQ(run.dir.listing(), (std::vector<std::string>{"disk.65d", "disk.hfe", "prog.bin"}));
}

// A lead-in inside the index pulse is written, with a warning; the first
// frame starts 3 ms * 125000/s = 375 bit times after the index.
TEST(SpindiskHfe, WarnsOfALeadInInsideTheIndexPulse) {
    Workspace run;
    run.make_image("disk.65d", pattern_bytes(100), false);
    const ProcessResult result = run.spindisk({"disk.65d", "disk.hfe", "--lead-in-us", "3000"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "spindisk: warning: the lead-in of 3000 us is shorter than the index pulse (5500 us): the sector mark "
              "passes during the index pulse and the disk will not boot\n");
    const Bytes file = read_file(run.dir.file("disk.hfe"));
    ASSERT_EQ(file.size(), 1004544u);
    // Track 1 from block 51: bit times 0-373 idle ($22), 374 idle and 375 the
    // start bit of 'C' ($A2 at byte 187), then 'C's first data bit, a 1.
    const size_t track1 = 51 * 512;
    // Each byte here covers two bit times, so bytes 0 to 186 span bit times 0 to 373.
    for (size_t i = 0; i < 187; i++) ASSERT_EQ(file[track1 + i], 0x22) << "byte " << i;
    EXPECT_EQ(file[track1 + 187], 0xA2);
    // Only the low four bits are checked, the half that carries 'C's first data bit.
    EXPECT_EQ(file[track1 + 188] & 0x0F, 0x2);
}

// A lead-in of 150 ms leaves room for (25000 - 18750) / 11 = 568 frames. With
// 5000 bytes of $FF, tracks 1 and 2 lose slot bytes 568-2054 (1487 each),
// track 3 (910 bytes, slot 10-919) loses 568-919 (352): 3326 in all.
TEST(SpindiskHfe, RefusesToDropBytesUnlessAllowed) {
    Workspace run;
    // All-$FF data keeps every program byte non-zero, so each one cut off counts toward the loss.
    run.make_image("disk.65d", Bytes(5000, 0xFF), false);
    const std::string loss =
        "3326 non-zero bytes do not fit in a revolution after a lead-in of 150000 us (tracks 1, 2, 3)";

    // The refusal writes no file at all.
    const ProcessResult refused = run.spindisk({"disk.65d", "disk.hfe", "--lead-in-us=150000"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "spindisk: " + loss +
                               "\nspindisk: shorten --lead-in-us, or give --allow-truncation to write the file "
                               "without them\n");
    EXPECT_FALSE(file_exists(run.dir.file("disk.hfe")));

    const ProcessResult allowed =
        run.spindisk({"disk.65d", "disk.hfe", "--lead-in-us=150000", "--allow-truncation"});
    // --allow-truncation turns the error into a warning, and the file is still written at its full
    // size.
    EXPECT_EQ(allowed.status, 0);
    EXPECT_EQ(allowed.err, "spindisk: warning: " + loss + " and are left out\n");
    EXPECT_EQ(read_file(run.dir.file("disk.hfe")).size(), 1004544u);
}

TEST(SpindiskHfe, RefusesBadUsageAndBadImages) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"nothing", {}, 2, "spindisk: missing IMAGE and OUT.hfe\n" + USAGE_HINT},
        {"no output", {"disk.65d"}, 2, "spindisk: missing OUT.hfe\n" + USAGE_HINT},
        {"three names", {"disk.65d", "a.hfe", "b.hfe"}, 2, "spindisk: unexpected argument 'b.hfe'\n" + USAGE_HINT},
        {"unknown option", {"--fast", "disk.65d", "a.hfe"}, 2, "spindisk: unknown option '--fast'\n" + USAGE_HINT},
        {"lead-in without a value", {"disk.65d", "a.hfe", "--lead-in-us"}, 2,
         "spindisk: option '--lead-in-us' needs a value\n" + USAGE_HINT},
        {"lead-in not a number", {"disk.65d", "a.hfe", "--lead-in-us", "soon"}, 2,
         "spindisk: --lead-in-us needs a number of microseconds, not 'soon'\n" + USAGE_HINT},
        {"negative lead-in", {"disk.65d", "a.hfe", "--lead-in-us", "-5"}, 2,
         "spindisk: --lead-in-us needs a number of microseconds, not '-5'\n" + USAGE_HINT},
        {"lead-in of a whole revolution", {"disk.65d", "a.hfe", "--lead-in-us", "200000"}, 2,
         "spindisk: --lead-in-us must be shorter than a revolution (200000 us)\n" + USAGE_HINT},
        {"missing image", {"none.65d", "a.hfe"}, 1, "spindisk: cannot open 'none.65d': no such file\n"},
        {"not an image", {"prog.bin", "a.hfe"}, 1,
         "spindisk: 'prog.bin' is 100 bytes; an image is 92160 bytes (5.25-inch) or 295680 bytes (8-inch)\n"},
        {"larger than any image", {"big.65d", "a.hfe"}, 1,
         "spindisk: 'big.65d' is 295681 bytes; an image is 92160 bytes (5.25-inch) or 295680 bytes (8-inch)\n"},
        {"output in a missing directory", {"disk.65d", "no/such/a.hfe"}, 1,
         "spindisk: cannot open 'no/such/a.hfe' for writing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace run;
        run.make_image("disk.65d", pattern_bytes(100), false);
        // One byte over the 8-inch size, so the size check also rejects an image larger than both
        // formats.
        write_file(run.dir.file("big.65d"), Bytes(295681, 0));
        const ProcessResult result = run.spindisk(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        // Every refusal leaves the directory as it was: no a.hfe, and no "no" directory from the
        // missing-directory case.
        EXPECT_EQ(run.dir.listing(), (std::vector<std::string>{"big.65d", "disk.65d", "prog.bin"}));
    }
}

TEST(SpindiskHfe, HelpShowsTheUsage) {
    Workspace run;
    const ProcessResult result = run.spindisk({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // rfind from position 0 can match only at the start, so this checks that the output begins
    // with the usage line.
    EXPECT_EQ(result.out.rfind("Usage: spindisk hfe IMAGE OUT.hfe", 0), 0u) << result.out;
}

}  // namespace
