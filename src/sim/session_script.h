// A scripted session on the test bench: the steps of a --script file (wait
// for a text, type, pause, expect a text, show the screen), read from its
// text, and what became of each step in a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/typing.h"

enum class ScriptStepKind { wait, type, pause, expect, screen };

struct ScriptStep {
    ScriptStepKind kind = ScriptStepKind::screen;
    int line = 0;                  // in the file, from 1
    std::string text;              // wait and expect: on the screen; type: as written
    std::vector<KeyStroke> keys;   // type
    bool has_ms = false;           // wait: gives up after ms; pause: always
    double ms = 0;
};

// The most a wait or pause may give, as --run-ms: ten minutes of machine time.
constexpr double SCRIPT_MAX_MS = 600000.0;

// One step a line: "wait TEXT", "wait TEXT MS", "type TEXT", "pause MS",
// "expect TEXT", "screen"; '#' opens a comment line, blank lines are
// skipped. TEXT is the rest of the line with its outer blanks cut, or
// what stands between double quotes when it opens with one (to keep
// blanks, or to wait for a text that ends in a number); a wait's last word
// is its time-out when it is a number. type's TEXT takes --keys' escapes.
// False with "line N: ..." in error otherwise. With any_ascii (a keyboard
// that sends codes) type takes every ASCII character.
bool parse_session_script(const std::string& text, std::vector<ScriptStep>& steps, std::string& error,
                          bool any_ascii = false);

const char* script_step_name(ScriptStepKind kind);  // "wait", "type", ...

// failed: a wait timed out or an expect did not find its text; unfinished:
// the run ended (--run-ms, or the program crashed or reset) during the step.
enum class StepStatus { not_reached, done, failed, unfinished };

struct StepResult {
    StepStatus status = StepStatus::not_reached;
    uint64_t start_cycle = 0;
    uint64_t end_cycle = 0;        // done, failed or unfinished: when
    // screen: what the screen showed then; failed, unfinished: what it held
    // (the window a monitor shows, and all of video memory; a terminal's
    // rows on a serial machine).
    std::vector<std::string> window;
    std::vector<std::string> whole;
};
