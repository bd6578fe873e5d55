// Whole-file input at its edges: a file of exactly the limit, one byte over,
// and a file that shrinks between being measured and being read, which must
// fail rather than pass as a shorter program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/input_file.h"
#include "support/temp_dir.h"

namespace {

// Each case writes a fresh file of c.size bytes and reads it back under c.limit. The limit is
// inclusive: 4096 bytes at a limit of 4096 is ok and 4097 is too_big, and the same holds at a
// limit of one. An empty file passes.
TEST(ReadWholeFile, TakesAFileOfExactlyTheLimitAndRefusesOneByteMore) {
    const struct {
        const char* name;
        size_t size;
        uint64_t limit;
        WholeFileStatus status;
    } cases[] = {
        {"a 4096-byte ROM at a 4096-byte limit", 4096, 4096, WholeFileStatus::ok},
        {"one byte under", 4095, 4096, WholeFileStatus::ok},
        {"one byte over", 4097, 4096, WholeFileStatus::too_big},
        {"one byte at a limit of one", 1, 1, WholeFileStatus::ok},
        {"two bytes at a limit of one", 2, 1, WholeFileStatus::too_big},
        {"empty", 0, 4096, WholeFileStatus::ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory lives for one iteration only, so every case reads the in.bin it has just
        // written.
        TempDir dir;
        const Bytes contents = pattern_bytes(c.size, 3);
        write_file(dir.file("in.bin"), contents);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(read_whole_file(dir.file("in.bin"), c.limit, bytes), c.status);
        // The bytes are compared only on success; after a refusal the test makes no claim about
        // what the vector holds.
        if (c.status == WholeFileStatus::ok) {
            EXPECT_EQ(bytes, contents);
        }
    }
}

// Measured at 3000 bytes, then cut to 1000 (or to nothing) before it is read:
// what is read is not the file that was measured.
TEST(ReadInput, RefusesAFileThatShrankSinceItWasMeasured) {
    const struct {
        const char* name;
        size_t measured;
        size_t read;
        InputStatus status;
    } cases[] = {
        {"unchanged", 3000, 3000, InputStatus::ok},
        {"cut to 1000 bytes", 3000, 1000, InputStatus::read_failed},
        {"one byte short", 3000, 2999, InputStatus::read_failed},
        {"emptied", 3000, 0, InputStatus::read_failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Bytes contents = pattern_bytes(c.measured, 5);
        write_file(dir.file("in.bin"), contents);
        InputFile input;
        // The size is taken here, from the whole file. The 1u << 20 (1048576-byte) limit is far
        // above 3000, so the limit cannot be what makes a later read fail.
        ASSERT_EQ(open_and_measure_input(dir.file("in.bin"), 1u << 20, input), InputStatus::ok);
        ASSERT_TRUE(input.regular);
        ASSERT_EQ(input.size, c.measured);
        // The file is truncated between measuring and reading. In the unchanged case it is resized
        // to the same 3000 bytes, so every case takes the same path.
        std::filesystem::resize_file(dir.file("in.bin"), c.read);
        // read_input must notice that fewer bytes arrive than input.size promised. Reading 1000,
        // 2999 or 0 of 3000 bytes all give read_failed, not a shorter program.
        EXPECT_EQ(read_input(input), c.status);
        if (c.status == InputStatus::ok) {
            EXPECT_EQ(input.bytes, contents);
        }
    }
}

// The two cannot_open cases share a status yet expect different messages, so file_read_error has
// to tell a missing path from a directory by the path itself. The limit argument, 4096, appears in
// the too_big text. The escape byte 0x1B is shown as \x1B, while the printable characters around
// it are kept.
TEST(FileReadError, SaysWhatWentWrongWithTheName) {
    TempDir dir;
    const std::string missing = dir.file("missing.bin");
    const struct {
        const char* name;
        WholeFileStatus status;
        std::string file;
        std::string message;
    } cases[] = {
        {"no such file", WholeFileStatus::cannot_open, missing, "cannot open '" + missing + "': no such file"},
        {"a directory", WholeFileStatus::cannot_open, dir.path().string(),
         "'" + dir.path().string() + "' is a directory, not a file"},
        {"too big", WholeFileStatus::too_big, "rom.bin", "'rom.bin' is more than 4096 bytes"},
        {"read failed", WholeFileStatus::read_failed, "rom.bin", "cannot read 'rom.bin'"},
        {"control characters escaped", WholeFileStatus::read_failed, "a\x1b[2Jb", "cannot read 'a\\x1B[2Jb'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_read_error(c.status, c.file, 4096), c.message);
    }
}

}  // namespace
