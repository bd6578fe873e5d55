// Reading a --script file into its steps.
#include "sim/session_script.h"

#include <cstdlib>

#include "base/text.h"

namespace {

// One entry of the table that maps a step's first word to its kind; both the parser and
// script_step_name search it.
struct StepName {
    const char* name;
    ScriptStepKind kind;
};
constexpr StepName STEP_NAMES[] = {
    {"wait", ScriptStepKind::wait},     {"type", ScriptStepKind::type},     {"pause", ScriptStepKind::pause},
    {"expect", ScriptStepKind::expect}, {"screen", ScriptStepKind::screen},
};
constexpr char COMMENT = '#';
constexpr char QUOTE = '"';

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Cuts spaces, tabs and CR from both ends, so a CR left by CR LF line ends never reaches a step;
// an all-blank text gives an empty string.
std::string trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && is_blank(text[first])) first++;
    while (last > first && is_blank(text[last - 1])) last--;
    return text.substr(first, last - first);
}

// A number of milliseconds from 0 to SCRIPT_MAX_MS.
bool parse_ms(const std::string& word, double& ms) {
    // An empty word is refused here, because strtod on it would report success with 0.
    if (word.empty()) return false;
    for (char c : word) {
        // Only digits and dots pass, so signs, exponents and words such as "inf" are refused
        // before strtod sees them.
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    }
    char* end = nullptr;
    ms = std::strtod(word.c_str(), &end);
    // strtod must use the whole word: "1.2.3" stops at the second dot and fails, while "250" gives
    // 250.
    return end && *end == '\0' && ms >= 0 && ms <= SCRIPT_MAX_MS;
}

// TEXT and what follows it: a quoted text runs to the line's last quote.
bool split_text(const std::string& argument, std::string& text, std::string& rest) {
    if (argument.empty() || argument[0] != QUOTE) {
        text = argument;
        rest.clear();
        return true;
    }
    // The last quote closes the text, so inner quotes are kept: "a"b" 500 gives the text a"b and
    // the rest 500; a lone opening quote finds itself at 0 and fails.
    const size_t close = argument.rfind(QUOTE);
    if (close == 0) return false;
    text = argument.substr(1, close - 1);
    rest = trimmed(argument.substr(close + 1));
    return true;
}

bool screen_text(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!is_printable_ascii(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The step's argument into the step; an error sentence otherwise.
std::string read_argument(const std::string& argument, ScriptStep& step, bool any_ascii) {
    const std::string name = script_step_name(step.kind);
    // screen accepts only an empty argument.
    if (step.kind == ScriptStepKind::screen) return argument.empty() ? "" : "screen takes nothing after it";
    if (step.kind == ScriptStepKind::pause) {
        step.has_ms = true;
        if (parse_ms(argument, step.ms)) return "";
        return "pause wants milliseconds from 0 to " + std::to_string(static_cast<long>(SCRIPT_MAX_MS));
    }
    std::string text, rest;
    if (!split_text(argument, text, rest)) return name + ": the text's closing \" is missing";
    const bool quoted = !argument.empty() && argument[0] == QUOTE;
    // An unquoted wait takes its last blank-separated word as the time-out when it parses: "wait
    // READY 500" waits for READY for 500 ms, while "wait 500" has no blank and waits for the text
    // 500.
    if (step.kind == ScriptStepKind::wait && !quoted) {
        const size_t space = text.find_last_of(" \t");
        if (space != std::string::npos && parse_ms(text.substr(space + 1), step.ms)) {
            step.has_ms = true;
            text = trimmed(text.substr(0, space));
        }
    } else if (!rest.empty()) {
        if (step.kind != ScriptStepKind::wait || !parse_ms(rest, step.ms)) {
            return name + ": '" + rest + "' after the text is not " +
                   (step.kind == ScriptStepKind::wait ? "a time-out in ms" : "wanted");
        }
        step.has_ms = true;
    }
    step.text = text;
    // type needs at least one character, so a quoted "" is refused, and its escapes are read by
    // parse_typed_text.
    if (step.kind == ScriptStepKind::type) {
        std::string error;
        if (text.empty()) return "type wants a text to type";
        if (!parse_typed_text(text, step.keys, error, any_ascii)) return "type: " + error;
        return "";
    }
    // wait and expect need a non-empty text of printable ASCII characters.
    if (!screen_text(text)) return name + " wants printable ASCII text that can appear on the screen";
    return "";
}

}  // namespace

const char* script_step_name(ScriptStepKind kind) {
    for (const StepName& entry : STEP_NAMES) {
        if (entry.kind == kind) return entry.name;
    }
    return "screen";
}

bool parse_session_script(const std::string& text, std::vector<ScriptStep>& steps, std::string& error,
                          bool any_ascii) {
    steps.clear();
    size_t at = 0;
    // Every line is counted, blank and comment lines too, so errors name the file's own line; a
    // final newline adds no extra line because the loop ends when at reaches the end.
    for (int line_number = 1; at < text.size(); line_number++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        // A comment needs '#' as the first non-blank character; a later '#' stays in the argument.
        if (line.empty() || line[0] == COMMENT) continue;
        const size_t word_end = line.find_first_of(" \t");
        const std::string word = line.substr(0, word_end);
        const std::string argument = word_end == std::string::npos ? "" : trimmed(line.substr(word_end));
        ScriptStep step;
        step.line = line_number;
        bool known = false;
        // The match is exact and case-sensitive: "Wait" is no step.
        for (const StepName& entry : STEP_NAMES) {
            if (word == entry.name) {
                step.kind = entry.kind;
                known = true;
            }
        }
        const std::string problem =
            known ? read_argument(argument, step, any_ascii)
                  : "'" + printable_text(word) + "' is no step (wait, type, pause, expect or screen)";
        // The first bad line stops the parse, and steps keeps the steps read before it.
        if (!problem.empty()) {
            error = "line " + std::to_string(line_number) + ": " + problem;
            return false;
        }
        steps.push_back(step);
    }
    // A file of only blanks and comments is refused.
    if (steps.empty()) {
        error = "the script has no steps";
        return false;
    }
    return true;
}
