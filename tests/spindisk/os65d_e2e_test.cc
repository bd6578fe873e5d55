// spindisk dir, get, put, rm and format-data end to end: the real binary on
// disks it makes and changes in a temporary directory, in every disk format;
// and OSI's tutorial disk 1 read from ../shared, with its seven listings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

struct Workspace {
    TempDir dir;
    ProcessResult spindisk(const std::vector<std::string>& args) { return run_spindisk(dir.path().string(), args); }
    void write_text(const std::string& name, const std::string& text) {
        write_file(dir.file(name), Bytes(text.begin(), text.end()));
    }
    std::string text_of(const std::string& name) {
        const Bytes bytes = read_file(dir.file(name));
        return std::string(bytes.begin(), bytes.end());
    }
};

const char PROGRAM[] =
    " 10 PRINT\"HELLO\"\n"
    " 20 FOR I=1 TO 3:PRINT I:NEXT\n"
    " 30 END\n";

}  // namespace

// A blank disk, a BASIC program put on it from its listing, listed, taken
// back out as text, removed: in each format the commands write.
TEST(SpindiskOs65d, FormatPutDirGetRmInEveryFormat) {
    struct Case {
        const char* extension;
        const char* disk_option;
        std::string wrote;  // format, size, tracks, bytes
        const char* format;
        const char* free_tracks;
        int directory_track;
    };
    const Case cases[] = {
        {".65d", "5", ".65d image, 5.25-inch, 40 tracks, 92160 bytes", "5.25-inch", "2,3,4,5,6,7,8,9,10,11,13", 12},
        {".os5", "5", "osiemu bit stream, 5.25-inch, 40 tracks, 133376 bytes", "5.25-inch", "2,3,4,5,6,7,8,9,10,11,13", 12},
        {".hfe", "5", "HFE file, 5.25-inch, 40 tracks, 1004544 bytes", "5.25-inch", "2,3,4,5,6,7,8,9,10,11,13", 12},
        {".os8", "8", "osiemu bit stream, 8-inch, 77 tracks, 414208 bytes", "8-inch", "2,3,4,5,6,7,9,10", 8},
        {".hfe", "8", "HFE file, 8-inch, 77 tracks, 3233792 bytes", "8-inch", "2,3,4,5,6,7,9,10", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + c.disk_option);
        Workspace run;
        const std::string blank = std::string("blank") + c.extension;
        const std::string with = std::string("with") + c.extension;
        const std::string without = std::string("without") + c.extension;
        const bool eight = std::string(c.disk_option) == "8";
        const int last = eight ? 76 : 39;
        ProcessResult r = run.spindisk({"format-data", blank, "--disk", c.disk_option});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "wrote '" + blank + "': " + c.wrote + "\nblank OS-65D data disk: tracks 1-" +
                             std::to_string(last) + " formatted, an empty directory on track " +
                             std::to_string(c.directory_track) + "; it boots nothing\n");

        run.write_text("prog.bas", PROGRAM);
        r = run.spindisk({"put", blank, "prog.bas", "--from-listing", "--name", "hello", "-o", with});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string track_bytes = eight ? "3072" : "2048";
        EXPECT_EQ(r.out, "put 'HELLO' on track 1: " + track_bytes + " bytes, directory entry 1\nwrote '" + with +
                             "': " + c.wrote + "\n");

        r = run.spindisk({"dir", "--json", "--check", with});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string free = c.free_tracks;
        for (int t = eight ? 11 : 14; t <= last; t++) free += "," + std::to_string(t);
        EXPECT_EQ(r.out, std::string("{\"json_version\":1,\"format\":\"") + c.format + "\",\"directory_track\":" +
                             std::to_string(c.directory_track) +
                             ",\"files\":[{\"name\":\"HELLO\",\"first_track\":1,\"last_track\":1,\"bytes\":" +
                             track_bytes + "}],\"free_entries\":63,\"free_tracks\":[" + free + "],\"problems\":[]}\n");

        r = run.spindisk({"get", with, "Hello", "--listing"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "wrote the listing of 'HELLO' (3 lines) to 'HELLO.bas'\n");
        EXPECT_EQ(run.text_of("HELLO.bas"), PROGRAM);

        r = run.spindisk({"rm", with, "HELLO", "-o", without});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "removed 'HELLO' (tracks 1-1, directory entry 1)\nwrote '" + without + "': " + c.wrote + "\n");
        r = run.spindisk({"dir", without});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("64 Entries free out of 64\n"), std::string::npos) << r.out;
        // DELETE leaves the bytes: the track still reads, though no entry names it.
        EXPECT_EQ(run.dir.listing(), (std::vector<std::string>{"HELLO.bas", blank, "prog.bas", with, without}));
    }
}

// The BASIC file's bytes: the header OS-65D writes, the lines linked from
// $327E, zeros to the track's end; worked out by hand.
TEST(SpindiskOs65d, GetWritesTheFileAsOs65dSavedIt) {
    Workspace run;
    ASSERT_EQ(run.spindisk({"format-data", "d.65d"}).status, 0);
    run.write_text("p.bas", "10 PRINT\"HI\"\n20 END\n");
    ASSERT_EQ(run.spindisk({"put", "d.65d", "p.bas", "--from-listing", "--name", "P", "--in-place"}).status, 0);
    const ProcessResult r = run.spindisk({"get", "d.65d", "P", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "wrote 2048 bytes of 'P' to standard output\n");  // after the bytes
    Bytes expected = {
        0x7F, 0x32, 0x92, 0x32, 0x01,                               // start $327F, end $3292, 1 track
        0x00,                                                       // $327E
        0x89, 0x32, 0x0A, 0x00, 0x97, '"', 'H', 'I', '"', 0x00,     // 10 PRINT"HI", next at $3289
        0x8F, 0x32, 0x14, 0x00, 0x80, 0x00,                         // 20 END, next at $328F
        0x00, 0x00, 0x00,                                           // the closing link and one byte
    };
    expected.resize(2048, 0);
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), expected);
}

TEST(SpindiskOs65d, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"name exists", {"put", "d.65d", "p.bas", "--from-listing", "--name", "p", "--in-place"}, 1,
         "spindisk: 'P' is on 'd.65d' already, tracks 1-1: give the file another --name\n"
         "spindisk: nothing written; --force replaces it\n"},
        {"too few tracks", {"put", "d.65d", "big.bin", "--name", "BIG", "--in-place"}, 1,
         "spindisk: cannot put 'BIG' on 'd.65d': the file needs 39 tracks in a row; the disk has no such run of free "
         "tracks (36 free in all)\n"},
        {"no destination", {"put", "d.65d", "p.bas", "--name", "Q"}, 2,
         "spindisk: give -o OUT or --in-place\nTry 'spindisk put --help'.\n"},
        {"both destinations", {"rm", "d.65d", "P", "-o", "x.65d", "--in-place"}, 2,
         "spindisk: give -o OUT or --in-place, not both\nTry 'spindisk rm --help'.\n"},
        {"extension", {"put", "d.65d", "p.bas", "--name", "Q", "-o", "x.txt"}, 2,
         "spindisk: the extension of 'x.txt' names no disk format: use .65d, .hfe, .os5 or .os8\nTry 'spindisk put "
         "--help'.\n"},
        {"stream of the other size", {"rm", "d.65d", "P", "-o", "x.os8"}, 2,
         "spindisk: 'x.os8' names a bit stream of 8-inch disks, but the disk is 5.25-inch\nTry 'spindisk rm --help'.\n"},
        {"no such file", {"rm", "d.65d", "NONE", "--in-place"}, 1,
         "spindisk: no file 'NONE' on 'd.65d': 'spindisk dir' lists its files\n"},
        {"no such file to get", {"get", "d.65d", "NONE"}, 1,
         "spindisk: no file 'NONE' on 'd.65d': 'spindisk dir' lists its files\n"},
        {"long name", {"get", "d.65d", "SEVENCH"}, 2,
         "spindisk: 'SEVENCH' is more than six characters, the most an OS-65D name has\nTry 'spindisk get --help'.\n"},
        {"not BASIC", {"get", "d.65d", "DATA", "--listing"}, 1,
         "spindisk: 'DATA' is not a BASIC file: its header's start pointer $0000 and end pointer $0000 are no BASIC "
         "program's; it is binary data (0% printable): machine code or a data file?\n"},
        {"OUT exists", {"get", "d.65d", "P", "-o", "p.bas"}, 1, "spindisk: 'p.bas' exists (use --force to overwrite)\n"},
        {"SpinLoad disk", {"dir", "spin.65d"}, 1,
         "spindisk: 'spin.65d' has no OS-65D directory: it is a SpinLoad disk: its directory track holds a label, not "
         "files\n"},
        {"listing with no number", {"put", "d.65d", "bad.bas", "--from-listing", "--name", "Q", "--in-place"}, 1,
         "spindisk: 'bad.bas': line 2: no line number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace run;
        ASSERT_EQ(run.spindisk({"format-data", "d.65d"}).status, 0);
        run.write_text("p.bas", "10 PRINT\"HI\"\n");
        run.write_text("bad.bas", "10 END\nPRINT\n");
        write_file(run.dir.file("big.bin"), Bytes(38 * 2048 + 1, 0x55));
        write_file(run.dir.file("data.bin"), Bytes(100, 0));
        ASSERT_EQ(run.spindisk({"put", "d.65d", "p.bas", "--from-listing", "--name", "P", "--in-place"}).status, 0);
        ASSERT_EQ(run.spindisk({"put", "d.65d", "data.bin", "--name", "DATA", "--in-place"}).status, 0);
        write_file(run.dir.file("prog.bin"), Bytes(100, 0xEA));
        ASSERT_EQ(run_process({spinload_binary(), "-l0300", run.dir.file("prog.bin"), run.dir.file("spin.65d")}).status, 0);
        const Bytes before = read_file(run.dir.file("d.65d"));
        const std::vector<std::string> files = run.dir.listing();
        const ProcessResult r = run.spindisk(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(run.dir.file("d.65d")), before);
        EXPECT_EQ(run.dir.listing(), files);
    }
}

// --in-place replaces the disk only once the new one is complete: stopped
// at its sync, the old disk is still there, whole.
TEST(SpindiskOs65d, InPlaceKeepsTheOldDiskUntilTheNewIsComplete) {
    Workspace run;
    ASSERT_EQ(run.spindisk({"format-data", "d.os5"}).status, 0);
    run.write_text("p.bas", "10 END\n");
    const Bytes before = read_file(run.dir.file("d.os5"));
    ProcessOptions options;
    options.working_directory = run.dir.path().string();
    options.environment = stop_at_first_fsync_environment();
    bool stopped = false;
    options.on_stop = [&](pid_t) {
        stopped = true;
        EXPECT_EQ(read_file(run.dir.file("d.os5")), before);
    };
    const ProcessResult r =
        run_process({spindisk_binary(), "put", "d.os5", "p.bas", "--from-listing", "--name", "P", "--in-place"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(stopped);
    EXPECT_NE(read_file(run.dir.file("d.os5")), before);
    EXPECT_EQ(run.dir.listing(), (std::vector<std::string>{"d.os5", "p.bas"}));
    const ProcessResult check = run.spindisk({"dir", "--check", "d.os5"});
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST(SpindiskOs65d, ListNamesTheFileSystem) {
    Workspace run;
    ASSERT_EQ(run.spindisk({"format-data", "d.65d"}).status, 0);
    run.write_text("p.bas", "10 END\n");
    ASSERT_EQ(run.spindisk({"put", "d.65d", "p.bas", "--from-listing", "--name", "P", "--in-place"}).status, 0);
    const ProcessResult r = run.spindisk({"list", "d.65d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Image: 5.25-inch, 92160 bytes (40 tracks of 2304 bytes)\n"
              "Boot: none, track 0 is blank (an OS-65D data disk boots nothing)\n"
              "OS-65D file system: 1 file (spindisk dir)\n"
              "Warnings: none\n");
}

// OSI's tutorial disk 1, read from ../shared (never copied here): its
// directory as OS-65D's DIR prints it, a clean check, and the seven BASIC
// programs as LIST printed them.
TEST(SpindiskOs65d, TutorialDiskOne) {
    const std::string shared = std::string(SPIN_SOURCE_DIR) + "/../shared/fixtures/os65d/";
    const std::string disk = shared + "c1p-os65d_3.3_tutorial1.os5";
    if (!file_exists(disk)) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << disk << " is missing, and CI must read it";
        GTEST_SKIP() << disk << " is not here (OSI's software is never copied into the repository)";
    }
    Workspace run;
    ProcessResult r = run.spindisk({"dir", "--check", disk});
    EXPECT_EQ(r.status, 0) << r.err;
    // Names and tracks as DIR prints them (the fixture's README); bytes: the
    // sectors' pages (track 0 eight, 1-5 eight, 6 one, 7-10 none, 11 two,
    // 12 four, 13 five: 60 pages for OS65D3; eight a track for the others).
    EXPECT_EQ(r.out,
              "OS-65D directory on track 12 of a 5.25-inch disk:\n"
              "  Name    Tracks   Bytes\n"
              "  OS65D3  0-13     15360\n"
              "  BEXEC*  14-14     2048\n"
              "  SPACEW  15-16     4096\n"
              "  HANG    17-19     6144\n"
              "  BIO     21-23     6144\n"
              "  TORPED  24-25     4096\n"
              "  BREAK   26-27     4096\n"
              "  LOANI   28-30     6144\n"
              "56 Entries free out of 64\n"
              "Free tracks: 20, 31-39 (10 of 39)\n"
              "Check: no problems\n");
    const char* programs[][2] = {{"BEXEC*", "BEXEC"}, {"SPACEW", "SPACEW"}, {"HANG", "HANG"}, {"BIO", "BIO"},
                                 {"TORPED", "TORPED"}, {"BREAK", "BREAK"},  {"LOANI", "LOANI"}};
    for (const auto& program : programs) {
        SCOPED_TRACE(program[0]);
        r = run.spindisk({"get", disk, program[0], "--listing", "-o", "-"});
        EXPECT_EQ(r.status, 0) << r.err;
        const Bytes listing = read_file(shared + "listings/" + program[1]);
        EXPECT_EQ(r.out, std::string(listing.begin(), listing.end()));
    }
    r = run.spindisk({"get", disk, "OS65D3", "--listing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("spindisk: 'OS65D3' is not a BASIC file: ", 0), 0u) << r.err;
    // A program put from its listing comes back as that listing, and the
    // disk stays healthy.
    write_file(run.dir.file("p.bas"), read_file(shared + "listings/HANG"));
    r = run.spindisk({"put", disk, "p.bas", "--from-listing", "--name", "HANG2", "-o", "t.os5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // HANG needs three tracks: track 20 is free alone, the first run of three is 31-33.
    EXPECT_EQ(r.out, "put 'HANG2' on tracks 31-33: 6144 bytes, directory entry 9\n"
                     "wrote 't.os5': osiemu bit stream, 5.25-inch, 40 tracks, 133376 bytes\n");
    r = run.spindisk({"dir", "--check", "t.os5"});
    EXPECT_EQ(r.status, 0) << r.out;
    r = run.spindisk({"get", "t.os5", "HANG2", "--listing", "-o", "-"});
    const Bytes hang = read_file(shared + "listings/HANG");
    EXPECT_EQ(r.out, std::string(hang.begin(), hang.end()));
}

// OS-65D itself accepts what put writes: on a copy of tutorial disk 1, a new
// program HELLO (a new directory entry, a track put wrote) and BEXEC*, the
// program OS-65D runs at boot, replaced by its own listing with one line
// more, 27 RUN"HELLO". Booted on the test bench, OS-65D runs BEXEC*, finds
// HELLO by name, loads it, and HELLO prints and lists itself.
TEST(SpindiskOs65d, TutorialDiskRunsAProgramPutOnIt) {
    const std::string shared = std::string(SPIN_SOURCE_DIR) + "/../shared/fixtures/os65d/";
    const std::string disk = shared + "c1p-os65d_3.3_tutorial1.os5";
    if (!file_exists(disk)) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << disk << " is missing, and CI must read it";
        GTEST_SKIP() << disk << " is not here (OSI's software is never copied into the repository)";
    }
    Workspace run;
    run.write_text("hello.bas",
                   "10 PRINT \"PUT BY SPINDISK\"\n"
                   "20 FOR I=1 TO 3:PRINT I*7;:NEXT\n"
                   "30 LIST\n");
    const Bytes original = read_file(shared + "listings/BEXEC");
    std::string bexec(original.begin(), original.end());
    // After line 26, which turns off what the bench's boot ROM cannot serve.
    const size_t line_28 = bexec.find("\n 28 ");
    ASSERT_NE(line_28, std::string::npos);
    bexec.insert(line_28 + 1, " 27 RUN\"HELLO\"\n");
    run.write_text("bexec.bas", bexec);

    ProcessResult r = run.spindisk({"put", disk, "hello.bas", "--from-listing", "--name", "HELLO", "-o", "t.os5"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run.spindisk({"put", "t.os5", "bexec.bas", "--from-listing", "--name", "BEXEC*", "--force", "--in-place"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "replaced 'BEXEC*' on track 14: 2048 bytes, directory entry 2\n"
                     "wrote 't.os5': osiemu bit stream, 5.25-inch, 40 tracks, 133376 bytes\n");
    r = run.spindisk({"dir", "--check", "t.os5"});
    EXPECT_EQ(r.status, 0) << r.out;
    // What HELLO prints, then a line of its own listing (the window shows 24 columns).
    r = run.spindisk({"boot", "t.os5", "--until", "PUT BY SPINDISK", "--until", "7  14  21", "--until",
                      "20 FOR I=1 TO 3:P"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}
