// What every spindisk command shares, end to end: standard output as an
// output, -q, `help CMD`, several images to list, the JSON version on every
// JSON object, refusals that lead with the cause and the fix, and extract's
// SpinLoad command proven to make the very disk again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;

// Loaded and started at $0300, where a JMP to itself keeps the started
// program from running its pattern as code.
const Bytes PROGRAM = runnable_pattern(1000, 4, 0x0300);

bool starts_with(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A directory with prog.bin (1000 bytes) and disk.65d, SpinLoad's image of
// it at $0300, where the tools run.
struct Workspace {
    TempDir dir;
    ProcessOptions options;
    Workspace() {
        options.working_directory = dir.path().string();
        write_file(dir.file("prog.bin"), PROGRAM);
        EXPECT_EQ(run({spinload_binary(), "-l0300", "prog.bin", "disk.65d"}).status, 0);
    }
    ProcessResult run(const Args& argv) const { return run_process(argv, options); }
    ProcessResult spindisk(const Args& args) const {
        Args argv = {spindisk_binary()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
};

// extract writes the program itself to standard output, as make -o - writes
// the disk; the summary goes to standard error and no file is made.
TEST(SpindiskCommands, ExtractToStandardOutput) {
    const std::string summary = "wrote 1000 bytes to standard output\n"
                                "load $0300, exec $0300: SpinLoad -l0300 -e0300 FILE\n"
                                "note: FILE stands for a file holding what went to standard output\n";
    const Args forms[] = {
        {"extract", "disk.65d", "-"},
        {"extract", "disk.65d", "-o", "-"},
        {"extract", "-o", "-", "disk.65d"},
        {"extract", "disk.65d", "--output=/dev/stdout"},  // the very file standard output is
    };
    for (const Args& args : forms) {
        SCOPED_TRACE(args.back());
        Workspace w;
        const ProcessResult r = w.spindisk(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(bytes_of(r.out), PROGRAM);
        EXPECT_EQ(r.err, summary);
        EXPECT_EQ(w.dir.listing(), (std::vector<std::string>{"disk.65d", "prog.bin"}));
    }
    Workspace w;
    const ProcessResult both = w.spindisk({"extract", "disk.65d", "out.bin", "-o", "-"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "spindisk: OUT given twice: as -o and as 'out.bin'\nTry 'spindisk extract --help'.\n");
}

// -q on every command that prints a summary: the file is written, nothing is
// said, and warnings (here a lead-in shorter than the index pulse) go too.
TEST(SpindiskCommands, QuietOnEveryWritingCommand) {
    const struct {
        const char* name;
        Args args;
        const char* written;
    } cases[] = {
        {"make", {"make", "prog.bin", "--load", "0300", "-o", "made.65d", "-q"}, "made.65d"},
        {"make, --quiet", {"make", "prog.bin", "--load", "0300", "-o", "made.65d", "--quiet"}, "made.65d"},
        {"extract", {"extract", "disk.65d", "out.bin", "-q"}, "out.bin"},
        {"extract to standard output", {"extract", "-q", "disk.65d", "-"}, nullptr},
        {"hfe with a warning", {"hfe", "disk.65d", "out.hfe", "--lead-in-us", "3000", "-q"}, "out.hfe"},
        {"convert with a warning", {"convert", "-q", "disk.65d", "out.os5", "--lead-in-us=3000"}, "out.os5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        const ProcessResult r = w.spindisk(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        if (c.written) {
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(file_exists(w.dir.file(c.written)));
        } else {
            EXPECT_EQ(bytes_of(r.out), PROGRAM);
        }
        // Without -q the same run speaks; with it, errors still do.
        Args loud;
        for (const std::string& arg : c.args) {
            if (arg != "-q" && arg != "--quiet") loud.push_back(arg);
        }
        const ProcessResult again = w.spindisk(loud);
        EXPECT_EQ(again.status, c.written ? 1 : 0);
        if (c.written) {
            EXPECT_EQ(again.err, "spindisk: '" + std::string(c.written) + "' exists (use --force to overwrite)\n");
        } else {
            EXPECT_FALSE(again.err.empty());
        }
    }
}

// `spindisk help CMD` is `spindisk CMD --help`, for every command.
TEST(SpindiskCommands, HelpCommandIsTheCommandsHelp) {
    Workspace w;
    for (const char* command : {"make", "list", "extract", "boot", "hfe", "convert"}) {
        SCOPED_TRACE(command);
        const ProcessResult help = w.spindisk({"help", command});
        const ProcessResult own = w.spindisk({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(starts_with(help.out, std::string("Usage: spindisk ") + command + " ")) << help.out;
        EXPECT_EQ(help.out, own.out);
    }
    const struct {
        Args args;
        int status;
        std::string err;
    } others[] = {
        {{"help", "nope"}, 2, "spindisk: unknown command 'nope'\nTry 'spindisk --help'.\n"},
        {{"help", "list", "boot"}, 2, "spindisk: help takes one COMMAND\nTry 'spindisk --help'.\n"},
    };
    for (const auto& c : others) {
        const ProcessResult r = w.spindisk(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(w.spindisk({"help"}).out, w.spindisk({"--help"}).out);
}

// list takes several images: in text one block each, headed by its name and
// separated by a blank line; in JSON one object a line, in order, each naming
// its image. One that cannot be read is said, the rest still listed, status 1.
TEST(SpindiskCommands, ListsSeveralImages) {
    Workspace w;
    ASSERT_EQ(w.run({spinload_binary(), "-8", "-l1000", "prog.bin", "eight.65d"}).status, 0);
    const std::string five = w.spindisk({"list", "disk.65d"}).out;
    const std::string eight = w.spindisk({"list", "eight.65d"}).out;
    ASSERT_TRUE(starts_with(five, "Image: 5.25-inch, 92160 bytes")) << five;
    ASSERT_TRUE(starts_with(eight, "Image: 8-inch, 295680 bytes")) << eight;

    const ProcessResult text = w.spindisk({"list", "disk.65d", "eight.65d"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out, "'disk.65d':\n" + five + "\n'eight.65d':\n" + eight);

    const std::string missing = "cannot open 'gone.65d': no such file";
    const ProcessResult json = w.spindisk({"list", "--json", "eight.65d", "gone.65d", "disk.65d"});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err, "spindisk: " + missing + "\n");
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = json.out.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(json.out.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_TRUE(starts_with(lines[0], R"({"json_version":1,"image":"eight.65d","format":"8-inch",)")) << lines[0];
    EXPECT_EQ(lines[1], R"({"json_version":1,"image":"gone.65d","error":")" + missing + R"("})");
    EXPECT_TRUE(starts_with(lines[2], R"({"json_version":1,"image":"disk.65d","format":"5.25-inch",)")) << lines[2];
}

// Every JSON object spindisk prints starts with "json_version":1 and is one
// line; for the writing commands it is the summary, and names what was written.
TEST(SpindiskCommands, EveryJsonObjectCarriesItsVersion) {
    const struct {
        const char* name;
        Args args;
        std::string after_version;  // what follows "json_version":1,
    } cases[] = {
        {"list", {"list", "--json", "disk.65d"}, R"("image":"disk.65d","format":"5.25-inch",)"},
        {"boot", {"boot", "--json", "disk.65d"}, R"("result":"started","ok":true,)"},
        {"make", {"make", "prog.bin", "--load", "0300", "-o", "made.65d", "--json"},
         R"("output":"made.65d","output_format":".65d image","disk":"5.25-inch","input_format":"raw program",)"
         R"("load_address":768,"end_address":1767,"size":1000,)"},
        {"extract", {"extract", "disk.65d", "out.bin", "--json"},
         R"("output":"out.bin","size":1000,"boot":"loader","loader":"standard","load_address":768,)"
         R"("exec_address":768,"spinload_command":"SpinLoad -l0300 -e0300 out.bin","same_disk":true,)"
         R"("difference":null})"},
        {"convert", {"convert", "disk.65d", "out.os5", "--json"},
         R"("output":"out.os5","output_format":"osiemu bit stream","input":"disk.65d","input_format":".65d image",)"
         R"("disk":"5.25-inch","track_count":40,"track_size":2304,"file_size":133376,"lead_in_us":11700,)"},
        {"hfe", {"hfe", "disk.65d", "out.hfe", "--json"},
         R"("output":"out.hfe","output_format":"HFE file","input":"disk.65d",)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        const ProcessResult r = w.spindisk(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(starts_with(r.out, R"({"json_version":1,)" + c.after_version)) << r.out;
        EXPECT_TRUE(ends_with(r.out, "}\n")) << r.out;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
    }
}

// A refused disk says what is wrong and how to fix it first, the override
// last. 2320 bytes at $0100: track 1 takes 2045 ($0100-$08FC), over the
// loader's stack; the program ends at $0100 + 2320 - 1 = $0A0F.
TEST(SpindiskCommands, RefusalsLeadWithTheCauseAndTheFix) {
    Workspace w;
    write_file(w.dir.file("low.bin"), pattern_bytes(2320, 6));
    const std::string overlap =
        "spindisk: the program's $0100-$0A0F overlaps the memory the loader uses while it loads ($0100-$01FF is "
        "the 6502 stack): build it for $0200 or above, e.g. cl65 --start-addr 0x0200\n";
    const ProcessResult made = w.spindisk({"make", "low.bin", "--load", "100", "-o", "low.65d"});
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.err,
              "spindisk: error: track 1 stores $0100-$08FC, over memory the loader needs while it loads ($0100, "
              "$01F9-$01FF)\n"
              "spindisk: warning: track 1 puts program bytes at $0100-$08FC, over $012B-$0130, which the loader's "
              "finish overwrites before it starts the program\n" +
                  overlap + "spindisk: nothing written; --allow-errors writes it anyway\n");

    // Written anyway, the disk does not load the program intact, and boot says why.
    ASSERT_EQ(w.spindisk({"make", "low.bin", "--load", "100", "-o", "low.65d", "--allow-errors", "--no-verify", "-q"})
                  .status,
              0);
    const ProcessResult booted = w.spindisk({"boot", "low.65d", "--expect", "low.bin"});
    EXPECT_EQ(booted.status, 1);
    EXPECT_TRUE(ends_with(booted.err, overlap)) << booted.err;

    // A program that runs into the I/O area ($BF00 + 600 bytes ends at $C157)
    // is refused by the boot, which is said last, with its override.
    write_file(w.dir.file("io.bin"), pattern_bytes(600, 5));
    const ProcessResult io = w.spindisk({"make", "io.bin", "--load", "BF00", "--allow-errors"});
    EXPECT_EQ(io.status, 1);
    const std::string io_advice =
        "\nspindisk: the program's $BF00-$C157 reaches into the I/O and ROM area at $C000 and up, where it cannot be "
        "stored: load it lower, so that it ends below $C000 (--load, or cl65 --start-addr)\n"
        "spindisk: nothing written; the simulated boot failed (";
    EXPECT_NE(io.err.find(io_advice), std::string::npos) << io.err;
    EXPECT_TRUE(ends_with(io.err, "); --no-verify writes it without booting it\n")) << io.err;
    EXPECT_FALSE(file_exists(w.dir.file("io.65d")));
}

// extract's SpinLoad command, run as printed, makes the very disk again; where
// no SpinLoad command can, the note says so and why.
TEST(SpindiskCommands, ExtractsCommandMakesTheDiskAgain) {
    const struct {
        const char* name;
        size_t size;       // raw boot code made with SpinLoad -t
        int patch = -1;    // a byte of track 0's code made non-zero, SpinLoad could not write it
        size_t written;    // what extract writes
        std::string note;  // after the command line
    } cases[] = {
        // 200 bytes -> 1 page; SpinLoad -t wrote 1 to 255 bytes, the 256th is zero.
        {"one page", 200, -1, 255,
         "note: the image does not record the code's exact length: SpinLoad -t wrote 1 to 255 bytes; --size N cuts "
         "OUT to N bytes\n"},
        // 256 bytes -> 2 pages (one more than whole pages).
        {"a whole page", 256, -1, 511,
         "note: the image does not record the code's exact length: SpinLoad -t wrote 256 to 511 bytes; --size N cuts "
         "OUT to N bytes\n"},
        {"a page ending in a byte SpinLoad never writes", 200, 255, 256,
         "note: the command does not make this disk exactly: the code's last page ends in a non-zero byte, and "
         "SpinLoad -t writes 256 bytes as 2 pages\n"
         "note: the image does not record the code's exact length: SpinLoad -t wrote 1 to 255 bytes; --size N cuts "
         "OUT to N bytes\n"},
    };
    constexpr size_t BOOT_CODE_OFFSET = 3;  // after the boot header: $22 $00, the page count
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        write_file(w.dir.file("code.bin"), pattern_bytes(c.size, 2));
        ASSERT_EQ(w.run({spinload_binary(), "-t", "code.bin", "boot.65d"}).status, 0);
        Bytes disk = read_file(w.dir.file("boot.65d"));
        if (c.patch >= 0) disk[BOOT_CODE_OFFSET + static_cast<size_t>(c.patch)] = 0xEA;
        write_file(w.dir.file("boot.65d"), disk);

        const ProcessResult r = w.spindisk({"extract", "boot.65d", "back.bin"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "wrote " + std::to_string(c.written) +
                             " bytes to 'back.bin'\nload $2200, exec $2200 (raw boot code): SpinLoad -t back.bin\n" +
                             c.note);
        EXPECT_EQ(read_file(w.dir.file("back.bin")).size(), c.written);
        ASSERT_EQ(w.run({spinload_binary(), "-t", "back.bin", "again.65d"}).status, 0);
        EXPECT_EQ(read_file(w.dir.file("again.65d")) == disk, c.patch < 0);
    }
}

}  // namespace
