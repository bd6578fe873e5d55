// What a refused make says: the boot's verdict line when the boot refused
// the disk, make's own error otherwise.
#include <gtest/gtest.h>

#include <string>

#include "make/make_disk.h"
#include "report/make_summary.h"
#include "support/temp_dir.h"

namespace {

// rfind from position 0 can only match at the start.
bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

bool ends_with(const std::string& text, const std::string& end) {
    // The size test comes first so that size() - end.size() cannot wrap below zero.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// 128 bytes at $0180: the loader's stack pushes spoil them (make_disk_test).
TEST(MakeErrorText, GivesTheBootsVerdictForAProgramThatIsNotIntact) {
    const Bytes program = pattern_bytes(128, 7);
    MakeOptions options;
    options.input_name = "stk.bin";
    options.input_format = InputFormat::raw;
    options.has_load = true;
    options.load_address = 0x0180;
    options.allow_errors = true;
    const MakeResult result = make_disk(program.data(), program.size(), options);
    // The boot refused the disk, so the verdict line is expected rather than make's own error.
    ASSERT_TRUE(result.refused_boot);
    const std::string text = make_error_text(result);
    // Only the start and end are pinned; the text between "after " and the verdict is not.
    EXPECT_TRUE(starts_with(text, "Boot failed: started at $0180 after ")) << text;
    EXPECT_TRUE(ends_with(text, ", but the program is not intact")) << text;
}

TEST(MakeErrorText, GivesMakesOwnErrorOtherwise) {
    MakeOptions options;
    options.input_name = "empty.bin";
    options.input_format = InputFormat::raw;
    options.has_load = true;
    // Empty input fails before any boot, so there is no verdict and the error names the input
    // file.
    const MakeResult result = make_disk(nullptr, 0, options);
    EXPECT_FALSE(result.refused_boot);
    EXPECT_EQ(make_error_text(result), "'empty.bin' is empty");
}

}  // namespace
