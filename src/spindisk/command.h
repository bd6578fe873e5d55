// What every spindisk command looks like to the driver: it takes its own
// arguments and hands back the text to print and the exit status, so that
// only main() prints and commands can be tested in-process.
#pragma once

#include <string>
#include <vector>

#include "base/text.h"  // quoted_name, for every command's messages

constexpr int STATUS_SUCCESS = 0;
constexpr int STATUS_FAILURE = 1;
constexpr int STATUS_USAGE = 2;

struct CommandOutput {
    std::string out;  // for standard output
    std::string err;  // for standard error, each line "spindisk: ..."
    int status = STATUS_SUCCESS;
    // The file this run committed before its report, quoted: when the report
    // cannot be printed, the message says the file was written all the same.
    std::string written;
    // For standard error after out, and only once all of out was written: the
    // summary of a run whose output is standard output itself.
    std::string err_after_out;
};

// A failure with one message line: "spindisk: <message>\n".
CommandOutput command_error(const std::string& message, int status = STATUS_FAILURE);

// Bad usage: the message, then a pointer to the command's --help.
CommandOutput usage_error(const std::string& command, const std::string& message);

// A refusal in the house order: what is wrong, in the user's terms, and how
// to fix it on one line ("spindisk: <cause>: <fix>"), then, when an option
// overrides the check, "spindisk: nothing written; <override>" last.
CommandOutput refusal(const std::string& cause, const std::string& fix, const std::string& override_text = "");

using CommandRunner = CommandOutput (*)(const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* summary;  // one line for spindisk --help
    const char* usage;    // the whole text of spindisk COMMAND --help
    CommandRunner run;    // gets the arguments after the command name
};

// Each command lives in its own file; these are their entry points.
CommandOutput run_list(const std::vector<std::string>& args);
CommandOutput run_extract(const std::vector<std::string>& args);
CommandOutput run_boot(const std::vector<std::string>& args);
CommandOutput run_hfe(const std::vector<std::string>& args);
CommandOutput run_convert(const std::vector<std::string>& args);
CommandOutput run_make(const std::vector<std::string>& args);
CommandOutput run_dir(const std::vector<std::string>& args);
CommandOutput run_get(const std::vector<std::string>& args);
CommandOutput run_put(const std::vector<std::string>& args);
CommandOutput run_rm(const std::vector<std::string>& args);
CommandOutput run_format_data(const std::vector<std::string>& args);

extern const char LIST_USAGE[];
extern const char EXTRACT_USAGE[];
extern const char BOOT_USAGE[];
extern const char HFE_USAGE[];
extern const char CONVERT_USAGE[];
extern const char MAKE_USAGE[];
extern const char DIR_USAGE[];
extern const char GET_USAGE[];
extern const char PUT_USAGE[];
extern const char RM_USAGE[];
extern const char FORMAT_DATA_USAGE[];

// The command table, in the order spindisk --help lists them.
const std::vector<Command>& spindisk_commands();

// Runs spindisk with its whole argument list (args[0] is the program name).
CommandOutput run_spindisk(const std::vector<std::string>& args);
