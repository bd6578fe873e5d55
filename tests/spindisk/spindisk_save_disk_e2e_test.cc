// spindisk boot --save-disk as a user runs it: software on the disk writes
// to it, and the disk as the run left it is kept in any format spindisk
// writes, while the disk booted is never changed. A program of our own saves
// a sector as OS-65D's driver does; CP/M-65 assembles a program, saves it,
// and runs it from the saved disk.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim/sector_writer_program.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// SpinLoad puts the sector writer on a 5.25-inch disk.
struct WriterDisk {
    TempDir dir;
    std::string image;
    Bytes image_bytes;
};

void make_writer_disk(WriterDisk& disk) {
    const std::string program = disk.dir.file("writer.bin");
    disk.image = disk.dir.file("writer.65d");
    write_file(program, sector_writer_program());
    const ProcessResult made = run_process({spinload_binary(), "-l0300", program, disk.image});
    ASSERT_EQ(made.status, 0) << made.err;
    disk.image_bytes = read_file(disk.image);
}

TEST(SpindiskSaveDiskE2E, TheSectorWrittenIsOnTheSavedDiskInEveryFormatThatHoldsIt) {
    WriterDisk disk;
    make_writer_disk(disk);
    for (const char* name : {"saved.os5", "saved.hfe"}) {
        SCOPED_TRACE(name);
        const std::string saved = disk.dir.file(name);
        const ProcessResult wrote =
            run_process({spindisk_binary(), "boot", disk.image, "--until", "WROTE", "--save-disk", saved});
        EXPECT_EQ(wrote.status, 0) << wrote.out << wrote.err;
        EXPECT_EQ(wrote.err, "");
        EXPECT_TRUE(contains(wrote.out, "\nTracks written: 5; the disk as the run left it saved to '" + saved + "'\n"))
            << wrote.out;
        EXPECT_EQ(read_file(disk.image), disk.image_bytes);

        // The program finds its sector on the saved disk and writes nothing;
        // saved as it is, the disk is the same file again.
        const std::string again = disk.dir.file(std::string("again-") + name);
        const ProcessResult found =
            run_process({spindisk_binary(), "boot", "--json", saved, "--until", "FOUND", "--save-disk", again});
        EXPECT_EQ(found.status, 0) << found.out << found.err;
        EXPECT_TRUE(contains(found.out, "\"tracks_written\":[],\"saved_disk\":")) << found.out;
        EXPECT_EQ(read_file(again), read_file(saved));
    }
}

TEST(SpindiskSaveDiskE2E, WithoutSaveDiskNothingIsWrittenAndTheReportSaysSo) {
    WriterDisk disk;
    make_writer_disk(disk);
    const ProcessResult r = run_process({spindisk_binary(), "boot", disk.image, "--until", "WROTE"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "\nTracks written: 5 (the disk file is unchanged: --save-disk OUT keeps the disk as "
                                "it is now)\n"))
        << r.out;
    const ProcessResult json = run_process({spindisk_binary(), "boot", "--json", disk.image, "--until", "WROTE"});
    EXPECT_TRUE(contains(json.out, "\"tracks_written\":[5],")) << json.out;
    EXPECT_FALSE(contains(json.out, "saved_disk")) << json.out;
    EXPECT_EQ(read_file(disk.image), disk.image_bytes);
}

// The sector was written into the middle of the track's old frames: what
// follows it is a frame cut in two, which a .65d's bytes cannot hold.
TEST(SpindiskSaveDiskE2E, ADiskThatA65dCannotHoldIsRefusedAndNothingIsLeft) {
    WriterDisk disk;
    make_writer_disk(disk);
    const std::string saved = disk.dir.file("saved.65d");
    const ProcessResult r = run_process({spindisk_binary(), "boot", disk.image, "--until", "WROTE", "--save-disk", saved});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.rfind("spindisk: cannot save the disk as '" + saved +
                                "': a .65d holds each track's bytes only, and track 5: ",
                            0) == 0)
        << r.err;
    EXPECT_TRUE(contains(r.err, ": save it as .os5 or .hfe\n")) << r.err;
    EXPECT_TRUE(contains(r.out, "\nTracks written: 5 (the disk file is unchanged")) << r.out;
    EXPECT_FALSE(exists(saved));
    EXPECT_EQ(read_file(disk.image), disk.image_bytes);
}

TEST(SpindiskSaveDiskE2E, AWriteProtectedDiskTakesNothing) {
    WriterDisk disk;
    make_writer_disk(disk);
    const std::string saved = disk.dir.file("saved.65d");
    const ProcessResult r = run_process({spindisk_binary(), "boot", disk.image, "--write-protect", "--until",
                                         "PROTECTED", "--until", "NOT WRITTEN", "--save-disk", saved});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nTracks written: none; the disk as the run left it saved to '" + saved + "'\n"))
        << r.out;
    EXPECT_EQ(read_file(saved), disk.image_bytes);
    EXPECT_EQ(read_file(disk.image), disk.image_bytes);
}

// An HFE file whose write-allowed byte (offset 20) is $00 is a protected
// disk, as a floppy emulator shows it; saved as HFE it stays protected.
TEST(SpindiskSaveDiskE2E, AnHfeFileCanBeWriteProtected) {
    WriterDisk disk;
    make_writer_disk(disk);
    const std::string hfe = disk.dir.file("writer.hfe");
    ASSERT_EQ(run_process({spindisk_binary(), "convert", disk.image, hfe}).status, 0);
    Bytes protected_hfe = read_file(hfe);
    ASSERT_EQ(protected_hfe[20], 0xFF);
    protected_hfe[20] = 0x00;
    write_file(hfe, protected_hfe);
    const std::string saved = disk.dir.file("saved.hfe");
    const ProcessResult r = run_process(
        {spindisk_binary(), "boot", hfe, "--until", "PROTECTED", "--until", "NOT WRITTEN", "--save-disk", saved});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nTracks written: none; ")) << r.out;
    EXPECT_EQ(read_file(saved), protected_hfe);
    EXPECT_EQ(read_file(hfe), protected_hfe);
}

TEST(SpindiskSaveDiskE2E, AnExistingFileIsReplacedOnlyWithForce) {
    WriterDisk disk;
    make_writer_disk(disk);
    const std::string saved = disk.dir.file("saved.os5");
    write_file(saved, Bytes{1, 2, 3});
    const ProcessResult refused = run_process({spindisk_binary(), "boot", disk.image, "--save-disk", saved});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "spindisk: '" + saved + "' exists (use --force to overwrite)\n");
    EXPECT_EQ(read_file(saved), (Bytes{1, 2, 3}));
    const ProcessResult forced = run_process({spindisk_binary(), "boot", disk.image, "--save-disk", saved, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(read_file(saved).size(), 133376u);
}

TEST(SpindiskSaveDiskE2E, BadUsage) {
    WriterDisk disk;
    make_writer_disk(disk);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string image = disk.image;
    const Case cases[] = {
        {{"--save-disk", "out.txt"}, "the extension of 'out.txt' names no disk format: use .65d, .hfe, .os5 or .os8"},
        {{"--save-disk", "out.os8"},
         "--save-disk 'out.os8' is an 8-inch bit stream, but '" + image + "' is a 5.25-inch disk: name it .os5"},
        {{"--save-disk", image, "--force"},
         "--save-disk '" + image + "' is the disk being booted, which is never changed: name another file"},
        {{"--force"}, "--force goes with --save-disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> argv = {spindisk_binary(), "boot", image};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessOptions options;
        options.working_directory = disk.dir.file("");
        const ProcessResult r = run_process(argv, options);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "spindisk: " + c.err + "\nTry 'spindisk boot --help'.\n");
        EXPECT_EQ(read_file(image), disk.image_bytes);
    }
}

// CP/M-65 for the 600 board (BSD licence; tests/fixtures/cpm65/) as the
// independent emulator runs it: ASM writes HELLO.COM, and the saved disk
// lists it and runs it. The C1P's window cuts the first columns of video
// memory, so the whole of it is looked at.
TEST(SpindiskSaveDiskE2E, CpmSixtyFiveSavesWhatItAssembles) {
    TempDir dir;
    const Bytes fixture = read_file(std::string(SPIN_SOURCE_DIR) + "/tests/fixtures/cpm65/osi600mf.os5");
    ASSERT_EQ(fixture.size(), 133376u);
    const std::string cpm = dir.file("cpm.os5");
    const std::string saved = dir.file("saved.os5");
    write_file(cpm, fixture);

    const ProcessResult assembled = run_process({spindisk_binary(), "boot", cpm, "--keys", "ASM HELLO.ASM HELLO.COM\\r",
                                                 "--run-ms", "20000", "--screen=all", "--save-disk", saved});
    EXPECT_EQ(assembled.status, 0) << assembled.out << assembled.err;
    EXPECT_TRUE(contains(assembled.out, "\n|Done.      ")) << assembled.out;
    EXPECT_TRUE(contains(assembled.out, "\nTracks written: ")) << assembled.out;
    EXPECT_EQ(read_file(cpm), fixture);

    const ProcessResult ran = run_process(
        {spindisk_binary(), "boot", saved, "--keys", "HELLO\\rDIR\\r", "--run-ms", "10000", "--screen=all"});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_TRUE(contains(ran.out, "\n|Hello, world!   ")) << ran.out;
    EXPECT_TRUE(contains(ran.out, "HELLO    COM")) << ran.out;
    EXPECT_FALSE(contains(ran.out, "\nTracks written: ")) << ran.out;  // running and listing write nothing
}

}  // namespace
