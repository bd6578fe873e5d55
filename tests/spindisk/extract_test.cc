// spindisk extract in-process: programs built in memory come back byte for
// byte, the printed SpinLoad command rebuilds the same image, and every
// refusal leaves the output alone.
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/options.h"
#include "spindisk/command.h"
#include "image/image_fixture.h"

namespace {

// Bytes one 5.25-inch track takes in an image. Forty of them make the 92160-byte image that the
// refusals name, so track N's slot starts at N * MINI_SLOT, as the offsets into tracks 1 and 2
// below use.
constexpr size_t MINI_SLOT = 2304;

// Splits a command line as a POSIX shell would for the words extract
// prints: spaces separate, single quotes keep everything up to the next
// one, a backslash outside them keeps the next character.
std::vector<std::string> shell_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // in_word is set by a quote or a backslash as well as by a plain character, so a lone '' still
    // yields one empty word. escaped holds for exactly one character, and quoted holds until the
    // next quote.
    bool in_word = false, quoted = false, escaped = false;
    // Example: the label case's text '-nit'\''s' reads as the quoted -nit, then an escaped quote,
    // then the quoted s, giving the single word -nit's.
    for (const char c : line) {
        if (escaped) {
            word += c;
            escaped = false;
        } else if (quoted) {
            // Inside quotes a backslash is kept as an ordinary character; only the closing quote
            // ends the span.
            if (c == '\'') quoted = false; else word += c;
        } else if (c == '\\') {
            escaped = in_word = true;
        } else if (c == '\'') {
            quoted = in_word = true;
        } else if (c == ' ') {
            // Several spaces in a row give no empty words, because in_word is already false after
            // the first one.
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    // The last word has no space after it, so it is pushed here. Only the space character
    // separates words; tabs and newlines stay inside them.
    if (in_word) words.push_back(word);
    return words;
}

// Builds the image that the "SpinLoad ..." part of extract's second line
// asks for, from the file that extract wrote.
Bytes rebuild(const std::string& out_text) {
    // Skips extract's first line, the "wrote ..." one. With no newline at all, npos + 1 wraps to 0
    // and the search starts at the beginning.
    const size_t line_start = out_text.find('\n') + 1;
    // The command follows ": " on the second line, as in "load $0300, exec $0300: SpinLoad -l0300
    // -e0300 OUT".
    const size_t command = out_text.find(": SpinLoad ", line_start);
    // An empty result never equals a built image, so a missing command makes the caller's
    // comparison fail rather than the helper crash.
    if (command == std::string::npos) return {};
    // command + 2 skips ": ", so the text starts at "SpinLoad" and runs to the next newline. When
    // there is no newline, substr clips the oversized length at the end of the text.
    const std::string line = out_text.substr(command + 2, out_text.find('\n', command) - command - 2);
    // The words, SpinLoad first, go through the same parser the tool's command line uses. Any
    // outcome but ready, such as a usage error, gives an empty result.
    const ParseResult parsed = parse_arguments(shell_words(line));
    if (parsed.outcome != ParseOutcome::ready) return {};
    // The input the command names is OUT itself, so this rebuilds from the bytes extract wrote,
    // not from the test's own program.
    return build(parsed.options.image, read_file(parsed.options.input_path));
}

// Gives four upper-case hex digits with leading zeros, as extract prints addresses: 0x0300 gives
// "0300" and 0xFFFF gives "FFFF". The fifth char holds the terminating null.
std::string hex4(uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

}  // namespace

// Each case builds an image, extracts it, and then feeds the printed command back through rebuild
// to see whether it makes the same disk.
TEST(Extract, LoaderProgramsComeBackAndRebuildTheImage) {
    // Pieces of the expected notes: each shares the opening sentence and ends with its reason. A
    // case with an empty note expects nothing after the command line.
    const std::string not_exact = "note: the command does not make this disk exactly: ";
    const std::string gone = not_exact + "the terminator's header lies over the label's first characters, so the "
                                         "command leaves the label out\n";
    const std::string odd =
        not_exact + "the label has bytes that a command line cannot carry, so the command leaves it out\n";
    struct Case {
        DiskFormat format;
        size_t size;
        uint16_t load;
        int32_t exec;        // -1: none given
        Bytes label;
        std::string label_word;  // what the command carries for it
        std::string note;
        bool same_image;     // the printed command rebuilds the image exactly
        bool fast = false;   // the fast loader on track 0, which SpinLoad does not write
    };
    const std::string fast = not_exact + "SpinLoad writes the standard boot loader on track 0; spindisk make "
                                         "--loader fast writes this disk's\n";
    const Case cases[] = {
        {DiskFormat::mini, 1, 0x0300, -1, {}, "", "", true},
        {DiskFormat::mini, 253, 0x1000, 0x2000, {}, "", "", true},
        {DiskFormat::mini, 2045, 0x0300, -1, label_bytes("HELLO"), " -nHELLO", "", true},
        {DiskFormat::mini, 2046, 0x0300, 0x0300, label_bytes("MY GAME"), " '-nMY GAME'", "", true},
        {DiskFormat::mini, 5000, 0x0300, 0x0400, label_bytes("it's"), " '-nit'\\''s'", "", true},
        {DiskFormat::mini, 20451, 0x0200, -1, {}, "", "", true},  // terminator on the directory track
        {DiskFormat::mini, 20451, 0x0200, -1, label_bytes("OVERLAP"), "", gone, false},
        {DiskFormat::mini, 23011, 0x0200, -1, label_bytes("GONE"), "", "", true},  // data covers the directory
        {DiskFormat::mini, 75665, 0x0200, -1, {}, "", "", true},
        {DiskFormat::mini, 8192, 0xF000, -1, {}, "", "", true},  // wraps past $FFFF
        {DiskFormat::full, 227106, 0x0000, 0xFFFF, {}, "", "", true},
        {DiskFormat::full, 3070, 0x0300, -1, label_bytes("A\"B"), "", odd, false},
        {DiskFormat::full, 5000, 0x8000, -1, {'A', 0xE9}, "", odd, false},
        {DiskFormat::mini, 5000, 0x0300, -1, {}, "", fast, false, true},
        {DiskFormat::full, 30000, 0x2200, 0x2300, {}, "", fast, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes at " + hex4(c.load) + (c.format == DiskFormat::full ? " 8-inch" : ""));
        // exec stays -1 when none is given; the expected output below then uses the load address
        // in its place.
        ImageOptions options = loader_options(c.format, c.load, c.exec);
        options.label = c.label;
        if (c.fast) options.loader = LoaderKind::fast;
        // The second argument follows the size, so cases of different lengths get different byte
        // patterns.
        const Bytes program = pattern_bytes(c.size, static_cast<uint32_t>(c.size));
        const Bytes image = build(options, program);
        // A fresh directory for each case, so an earlier case's OUT never makes extract refuse
        // with "exists".
        TempDir dir;
        write_file(dir.file("disk.65d"), image);
        const std::string out = dir.file("prog.bin");

        const CommandOutput result = run_extract({dir.file("disk.65d"), out});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_file(out), program);
        // With no exec given, the expected exec is the load address. The 253-byte case prints exec
        // $2000; the 1-byte case prints exec $0300.
        const uint16_t exec = c.exec >= 0 ? static_cast<uint16_t>(c.exec) : c.load;
        // The first line counts the bytes, with "byte" only for size 1, and quotes OUT. The second
        // gives both addresses, the fast-loader mark, -8 for the 8-inch format, then the label
        // word before OUT. The note, if any, comes last.
        EXPECT_EQ(result.out, "wrote " + std::to_string(c.size) + (c.size == 1 ? " byte" : " bytes") + " to '" + out +
                                  "'\n" + "load $" + hex4(c.load) +
                                  ", exec $" + hex4(exec) + (c.fast ? " (fast boot loader)" : "") + ": SpinLoad" +
                                  (c.format == DiskFormat::full ? " -8" : "") + " -l" + hex4(c.load) + " -e" +
                                  hex4(exec) + c.label_word + " " + out + "\n" + c.note);
        const Bytes rebuilt = rebuild(result.out);
        // Case by case in the table, every case with a note expects a different rebuilt image and
        // every case without one expects an identical image.
        EXPECT_EQ(rebuilt == image, c.same_image);
        // The rebuilt image carries the standard loader, so the two may differ only on track 0.
        // Both are compared from one track slot in.
        if (c.fast) {  // only track 0 differs
            // The slot size comes from the format; for 5.25-inch it is the same 2304 bytes as
            // MINI_SLOT.
            const size_t slot = geometry_for(c.format).track_slot_size;
            ASSERT_EQ(rebuilt.size(), image.size());
            EXPECT_TRUE(std::equal(image.begin() + slot, image.end(), rebuilt.begin() + slot));
        }
    }
}

// Each case uses raw boot code, which extract reports as load and exec $2200 with SpinLoad -t. It
// is written in whole pages unless --size cuts it.
TEST(Extract, RawBootCodeComesBackWholePagesOrCut) {
    struct Case {
        const char* name;
        DiskFormat format;
        size_t size;
        const char* label;
        const char* cut;      // --size value, or nullptr
        size_t written;
        std::string command;  // after "SpinLoad", before the output name
        std::string note;
    };
    const Case cases[] = {
        {"1 byte cut to 1", DiskFormat::mini, 1, "", "1", 1, " -t", ""},
        {"2045 bytes cut to 2045", DiskFormat::mini, 2045, "", "2045", 2045, " -t", ""},
        {"8-inch 3069 bytes", DiskFormat::full, 3069, "", "3069", 3069, " -8 -t", ""},
        {"with a label", DiskFormat::mini, 10, "BOOT", "10", 10, " -t -nBOOT", ""},
        // The boot header's page count (byte 2 of track 0) gives it away.
        {"cut shorter than the code", DiskFormat::mini, 700, "", "100", 100, " -t",
         "note: the command does not make this disk exactly: the disk differs from what it writes at track 0, byte 2 "
         "($03 on the disk, $01 from SpinLoad)\n"},
        // 700 bytes -> 3 pages; the ROM loads 768 bytes, of which SpinLoad -t
        // can have written 767 at most, the last one zero.
        {"whole pages", DiskFormat::mini, 700, "", nullptr, 767, " -t",
         "note: the image does not record the code's exact length: SpinLoad -t wrote 512 to 767 bytes; --size N "
         "cuts OUT to N bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageOptions options;
        options.format = c.format;
        options.raw_boot_track = true;
        options.load_address = 0x2200;
        options.label = label_bytes(c.label);
        const Bytes code = pattern_bytes(c.size, 7);
        const Bytes image = build(options, code);
        TempDir dir;
        write_file(dir.file("boot.65d"), image);
        const std::string out = dir.file("boot.bin");
        std::vector<std::string> args = {dir.file("boot.65d"), out};
        // --size goes after the two names here. The loader test below passes it first, as
        // --size=4096, so both placements and both spellings are run.
        if (c.cut) args.insert(args.end(), {"--size", c.cut});

        const CommandOutput result = run_extract(args);
        ASSERT_EQ(result.status, 0) << result.err;
        Bytes expected = code;
        // resize cuts the code for a --size shorter than it and pads it with zeros otherwise. 700
        // bytes cut to 100 keep the first 100; 700 uncut give 700 code bytes and 67 zeros, 767 in
        // all.
        expected.resize(c.written, 0);  // the rest of the pages are the slot's zeros
        EXPECT_EQ(read_file(out), expected);
        EXPECT_EQ(result.out, "wrote " + std::to_string(c.written) + (c.written == 1 ? " byte" : " bytes") + " to '" +
                                  out + "'\n" +
                                  "load $2200, exec $2200 (raw boot code): SpinLoad" + c.command + " " + out + "\n" +
                                  c.note);
        // The whole-pages case carries a different note, so it is still rebuilt. The rebuild must
        // match even though its 767 bytes end in zeros past the 700 of code.
        if (c.note.find("not make this disk") == std::string::npos) {
            EXPECT_EQ(rebuild(result.out), image);
        }
    }
}

// A loader program cut with --size=N before the names: the first 4096 of its 5000 bytes come back.
TEST(Extract, CutsLoaderProgramsToo) {
    TempDir dir;
    const Bytes program = pattern_bytes(5000);
    write_file(dir.file("disk.65d"), build(loader_options(DiskFormat::mini, 0x0300), program));
    // The option comes before IMAGE and OUT, so options are taken in any position.
    const CommandOutput result = run_extract({"--size=4096", dir.file("disk.65d"), dir.file("out")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir.file("out")), Bytes(program.begin(), program.begin() + 4096));
}

TEST(Extract, WarnsWhenTheBytesAreNotTheProgramAsWritten) {
    // 10 bytes at $0300 with the terminator moved to $050A: 522 bytes is
    // more than one page holds, so the loader's 253 stored bytes come out.
    Bytes image = build(loader_options(DiskFormat::mini, 0x0300), pattern_bytes(10));
    // Changes one byte in track 2's slot, which extract then reads as the next address $050A that
    // the warning names.
    image[2 * MINI_SLOT + 8] = 0x05;
    TempDir dir;
    write_file(dir.file("disk.65d"), image);
    const CommandOutput result = run_extract({dir.file("disk.65d"), dir.file("out")});
    // The warning does not stop the extraction: status stays 0 and the output file is still
    // written.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "spindisk: warning: track 1: the next address $050A does not follow from page count 1 (a chunk of 1 to "
              "253 bytes from $0300); taking the 253 bytes the loader stores\n");
    // Read straight from track 1's slot, starting 10 bytes in: 263 - 10 = 253 bytes, the count the
    // warning gives.
    EXPECT_EQ(read_file(dir.file("out")), Bytes(image.begin() + MINI_SLOT + 10, image.begin() + MINI_SLOT + 263));
}

// Each case must fail with its status and message, print nothing on standard output, and leave the
// directory as it found it.
TEST(Extract, RefusesAndLeavesTheOutputAlone) {
    const std::string try_help = "Try 'spindisk extract --help'.\n";
    const Bytes old_contents = {'o', 'l', 'd'};
    struct Case {
        const char* name;
        Bytes image;
        std::vector<std::string> args;  // IMAGE and OUT are "disk.65d" and "out" in the directory
        bool out_exists;
        int status;
        std::string err;  // with IMAGE and OUT as the words below
    };
    // A one-byte loader image with byte 7 of track 1's slot cleared. The "no program" case expects
    // extract to report that it holds no program.
    Bytes empty_program = build(loader_options(DiskFormat::mini, 0x0300), pattern_bytes(1));
    empty_program[MINI_SLOT + 7] = 0;
    const Bytes good = build(loader_options(DiskFormat::mini, 0x0300), pattern_bytes(5000));
    // Status 1 is for problems with the files and status 2 for usage errors, and only status 2
    // ends with the help hint. The --size check still gives 2 when --force is given and OUT
    // exists.
    const Case cases[] = {
        {"unknown boot code", Bytes(92160, 0), {"IMAGE", "OUT"}, false, 1,
         "spindisk: 'IMAGE' has unknown boot code (boot header 00 00 00); there is no program to extract\n"},
        {"no program", empty_program, {"IMAGE", "OUT"}, false, 1, "spindisk: 'IMAGE' holds no program\n"},
        {"wrong size", Bytes(5000, 0), {"IMAGE", "OUT"}, false, 1,
         "spindisk: 'IMAGE' is 5000 bytes; an image is 92160 bytes (5.25-inch) or 295680 bytes (8-inch)\n"},
        {"output exists", good, {"IMAGE", "OUT"}, true, 1, "spindisk: 'OUT' exists (use --force to overwrite)\n"},
        {"size too big", good, {"IMAGE", "OUT", "--size", "5001"}, false, 2,
         "spindisk: --size 5001 is more than the 5000 bytes on 'IMAGE'\n" + try_help},
        {"size too big, output exists", good, {"IMAGE", "OUT", "--size", "99999", "--force"}, true, 2,
         "spindisk: --size 99999 is more than the 5000 bytes on 'IMAGE'\n" + try_help},
        {"size 0", good, {"--size", "0", "IMAGE", "OUT"}, false, 2, "spindisk: --size must be at least 1\n" + try_help},
        {"size not a number", good, {"--size", "12k", "IMAGE", "OUT"}, false, 2,
         "spindisk: --size needs a whole number of bytes, not '12k'\n" + try_help},
        {"negative size", good, {"IMAGE", "OUT", "--size", "-1"}, false, 2,
         "spindisk: --size needs a whole number of bytes, not '-1'\n" + try_help},
        {"size without a value", good, {"IMAGE", "OUT", "--size"}, false, 2,
         "spindisk: option '--size' needs a value\n" + try_help},
        {"no arguments", good, {}, false, 2, "spindisk: missing IMAGE and OUT\n" + try_help},
        {"no output", good, {"IMAGE"}, false, 2, "spindisk: missing OUT\n" + try_help},
        {"three names", good, {"IMAGE", "OUT", "more"}, false, 2, "spindisk: unexpected argument 'more'\n" + try_help},
        {"unknown option", good, {"IMAGE", "OUT", "--overwrite"}, false, 2,
         "spindisk: unknown option '--overwrite'\n" + try_help},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string image = dir.file("disk.65d");
        const std::string out = dir.file("out");
        write_file(image, c.image);
        if (c.out_exists) write_file(out, old_contents);
        std::vector<std::string> args;
        // The placeholders become real paths in the arguments; any other word, such as "--size",
        // passes through unchanged.
        for (const std::string& arg : c.args) args.push_back(arg == "IMAGE" ? image : arg == "OUT" ? out : arg);
        std::string err = c.err;
        // Only the first quoted 'IMAGE' and 'OUT' in each expected message are replaced. That is
        // enough, since each message names each at most once.
        for (const auto& name : {std::make_pair(std::string("'IMAGE'"), image), std::make_pair(std::string("'OUT'"), out)}) {
            const size_t at = err.find(name.first);
            if (at != std::string::npos) err.replace(at, name.first.size(), "'" + name.second + "'");
        }

        const CommandOutput result = run_extract(args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, err);
        // An existing OUT must keep its three bytes, even in the case that gives --force.
        if (c.out_exists) {
            EXPECT_EQ(read_file(out), old_contents);
        } else {
            EXPECT_FALSE(file_exists(out));
        }
        // Counting entries catches a leftover temporary or partial file. The directory should hold
        // only the image, plus OUT when it existed before.
        EXPECT_EQ(dir.listing().size(), c.out_exists ? 2u : 1u);
    }
}

TEST(Extract, ForceReplacesAnExistingOutput) {
    TempDir dir;
    const Bytes program = pattern_bytes(3000);
    write_file(dir.file("disk.65d"), build(loader_options(DiskFormat::mini, 0x0300), program));
    // The old file is longer than the program, so an exact match shows the file was replaced.
    // Writing in place would have left its tail behind.
    write_file(dir.file("out"), Bytes(10000, 0xAA));
    const CommandOutput result = run_extract({dir.file("disk.65d"), dir.file("out"), "--force"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir.file("out")), program);
    // Only the two names remain, so no temporary file is left beside OUT.
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"disk.65d", "out"}));
}

// The output path names a directory that does not exist, so extract cannot open it and must fail
// with status 1.
TEST(Extract, CannotWriteIntoAMissingDirectory) {
    TempDir dir;
    write_file(dir.file("disk.65d"), build(loader_options(DiskFormat::mini, 0x0300), pattern_bytes(10)));
    const std::string out = dir.file("nowhere/out");
    const CommandOutput result = run_extract({dir.file("disk.65d"), out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "spindisk: cannot open '" + out + "' for writing\n");
    // The missing directory is not created, and no partial file appears in the temporary
    // directory.
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"disk.65d"});
}
