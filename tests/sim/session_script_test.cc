// Reading --script files: each step's text and time-out as a user writes
// them, quoted or bare, and the errors, each with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/session_script.h"

namespace {

// Bare text runs to the line's end, trimmed, unless it ends in a number, which becomes the
// time-out. Quoted text keeps its spaces, and a number after the closing quote is the time-out.
// "RETURN ? 5000" is text "RETURN ?" waiting 5000 ms.
TEST(SessionScript, StepsAsWritten) {
    const std::string text =
        "# a comment\r\n"
        "\n"
        "  wait A>\n"
        "wait RETURN ? 5000\n"
        "wait \"CPU is 6502\"\n"
        "wait \"CPU is\" 6502\n"
        "type DIR\\r\n"
        "type \" X \"\n"
        "pause 250.5\n"
        "expect  HELLO, WORLD  \n"
        "screen\n";
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parse_session_script(text, steps, error)) << error;
    // has_ms false pairs with ms 0. keys counts the keystrokes a type step makes, so DIR\r gives
    // D, I, R and one key for the escape, which is 4.
    struct Want {
        ScriptStepKind kind;
        int line;
        const char* text;
        bool has_ms;
        double ms;
        size_t keys;
    } want[] = {
        {ScriptStepKind::wait, 3, "A>", false, 0, 0},
        {ScriptStepKind::wait, 4, "RETURN ?", true, 5000, 0},
        {ScriptStepKind::wait, 5, "CPU is 6502", false, 0, 0},
        {ScriptStepKind::wait, 6, "CPU is", true, 6502, 0},
        {ScriptStepKind::type, 7, "DIR\\r", false, 0, 4},
        {ScriptStepKind::type, 8, " X ", false, 0, 3},
        {ScriptStepKind::pause, 9, "", true, 250.5, 0},
        {ScriptStepKind::expect, 10, "HELLO, WORLD", false, 0, 0},
        {ScriptStepKind::screen, 11, "", false, 0, 0},
    };
    // Asserted first, so the loop below never indexes want past its end.
    ASSERT_EQ(steps.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE(want[i].line);
        EXPECT_EQ(steps[i].kind, want[i].kind);
        EXPECT_EQ(steps[i].line, want[i].line);
        EXPECT_EQ(steps[i].text, want[i].text);
        EXPECT_EQ(steps[i].has_ms, want[i].has_ms);
        // An exact double compare is sound here: 250.5, 5000 and 6502 are exact in binary.
        EXPECT_EQ(steps[i].ms, want[i].ms);
        EXPECT_EQ(steps[i].keys.size(), want[i].keys);
    }
}

// Whole-script failures carry no line prefix; every other error names its 1-based line. Character
// positions count from 1 too, so the '~' in "a~" is at 2.
TEST(SessionScript, ErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "the script has no steps"},
        {"# only a comment\n", "the script has no steps"},
        {"wait A\nwiat B\n", "line 2: 'wiat' is no step (wait, type, pause, expect or screen)"},
        {"pause\n", "line 1: pause wants milliseconds from 0 to 600000"},
        {"pause 600001\n", "line 1: pause wants milliseconds from 0 to 600000"},
        {"wait\n", "line 1: wait wants printable ASCII text that can appear on the screen"},
        {"wait \"A\" soon\n", "line 1: wait: 'soon' after the text is not a time-out in ms"},
        {"expect \"A\" 100\n", "line 1: expect: '100' after the text is not wanted"},
        {"wait \"open\n", "line 1: wait: the text's closing \" is missing"},
        {"type\n", "line 1: type wants a text to type"},
        {"type a~\n", "line 1: type: '~' at character 2 cannot be typed on the keyboard"},
        {"screen now\n", "line 1: screen takes nothing after it"},
    };
    // Each case gets a fresh steps vector and error string, so no case sees what an earlier one
    // left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(parse_session_script(c.text, steps, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
