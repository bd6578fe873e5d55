// make's verdict: a disk is written only when its boot started the program
// and the program is intact in memory; and make's own warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "make/make_disk.h"
#include "support/temp_dir.h"

namespace {

MakeOptions raw_at(uint16_t load) {
    MakeOptions options;
    options.input_name = "prog.bin";
    options.input_format = InputFormat::raw;
    options.has_load = true;
    options.load_address = load;
    return options;
}

bool has_finding(const MakeResult& result, const std::string& code) {
    for (const MakeFinding& finding : result.findings) {
        if (finding.code == code) return true;
    }
    return false;
}

// 128 bytes at $0180-$01FF: the loader's stack ($01F9-$01FF) is in them,
// so its pushes spoil the program although the boot starts it. With
// --allow-errors the reader's findings are warnings; the boot still refuses.
TEST(MakeDisk, RefusesADiskWhoseProgramIsNotIntactAfterTheBoot) {
    const Bytes program = pattern_bytes(128, 7);
    MakeOptions options = raw_at(0x0180);
    options.allow_errors = true;
    const MakeResult result = make_disk(program.data(), program.size(), options);

    EXPECT_EQ(result.status, MakeStatus::failed);
    EXPECT_TRUE(result.refused_boot);
    EXPECT_FALSE(result.refused_findings);
    EXPECT_FALSE(result.verified);
    EXPECT_EQ(result.boot.outcome, BootOutcome::started);
    EXPECT_TRUE(result.check.checked);
    EXPECT_FALSE(result.check.intact);
    EXPECT_TRUE(result.output.empty());
}

// The same program out of the stack's way is written and verified: the
// refusal above is the program's, not the address's format.
TEST(MakeDisk, WritesAndVerifiesAnIntactProgram) {
    // It begins with a jump to itself, so that it runs on without crashing.
    const Bytes program = runnable_pattern(128, 7, 0x0300);
    const MakeResult result = make_disk(program.data(), program.size(), raw_at(0x0300));
    EXPECT_EQ(result.status, MakeStatus::ok) << result.error;
    EXPECT_TRUE(result.verified);
    EXPECT_TRUE(result.check.intact);
    EXPECT_EQ(result.output.size(), 92160u);  // a 5.25-inch .65d: 40 tracks of 2304 bytes
}

TEST(MakeDisk, WarnsOfAStartAddressOutsideTheProgram) {
    const struct {
        const char* name;
        uint16_t start;
        bool warned;
        const char* message;
    } cases[] = {
        {"at the load address", 0x0300, false, ""},
        {"at the last byte", 0x03FF, false, ""},
        {"one past the end", 0x0400, true, "the start address $0400 lies outside the program ($0300-$03FF)"},
        {"below the program", 0x02FF, true, "the start address $02FF lies outside the program ($0300-$03FF)"},
    };
    const Bytes program = pattern_bytes(256, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeOptions options = raw_at(0x0300);
        options.has_start = true;
        options.start_address = c.start;
        options.verify = false;
        const MakeResult result = make_disk(program.data(), program.size(), options);
        EXPECT_EQ(result.status, MakeStatus::ok) << result.error;
        ASSERT_EQ(has_finding(result, "start"), c.warned);
        if (!c.warned) continue;
        for (const MakeFinding& finding : result.findings) {
            if (finding.code != "start") continue;
            EXPECT_EQ(finding.level, FindingLevel::warning);
            EXPECT_EQ(finding.message, c.message);
        }
    }
}

}  // namespace
