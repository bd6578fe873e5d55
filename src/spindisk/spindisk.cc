// spindisk's command table, its top-level help and version, and dispatch.
#include <cstring>

#include "spindisk/command.h"

#ifndef SPIN_VERSION
// Builds that do not define SPIN_VERSION report "unknown" for --version.
#define SPIN_VERSION "unknown"
#endif

namespace {

const char PROGRAM_USAGE_HEAD[] =
    "Usage: spindisk COMMAND [OPTIONS] ...\n"
    "Makes and reads OSI disk images: make a disk from a program, look inside,\n"
    "take the program back out, boot it on a simulated OSI machine, write it for\n"
    "a floppy emulator or convert it between .65d, HFE and osiemu bit streams;\n"
    "and list, read and write the files of OS-65D disks.\n"
    "\n"
    "Commands:\n";

const char PROGRAM_USAGE_TAIL[] =
    "\n"
    "Run 'spindisk COMMAND --help' (or 'spindisk help COMMAND') for a command's\n"
    "options.\n"
    "Options: --help, --version\n"
    "Exit status: 0 success, 1 failure, 2 bad usage.\n";

// The widest command name, format-data, and two spaces.
constexpr size_t COMMAND_NAME_COLUMN = 13;

// Each name is padded with spaces to COMMAND_NAME_COLUMN so the summaries line up: "rm" gains 11
// spaces and "format-data" gains 2. resize would cut off any name longer than 13 characters.
std::string program_usage() {
    std::string text = PROGRAM_USAGE_HEAD;
    for (const Command& command : spindisk_commands()) {
        std::string name = command.name;
        name.resize(COMMAND_NAME_COLUMN, ' ');
        text += "  " + name + command.summary + "\n";
    }
    return text + PROGRAM_USAGE_TAIL;
}

// A linear search over the table that returns null for an unknown name; callers turn that into a
// usage error.
const Command* command_named(const std::string& name) {
    for (const Command& command : spindisk_commands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace


// Every error is one line beginning "spindisk: ", so it reads the same whichever command raised
// it.
CommandOutput command_error(const std::string& message, int status) {
    CommandOutput output;
    output.err = "spindisk: " + message + "\n";
    output.status = status;
    return output;
}

// With an empty command the hint is "Try 'spindisk --help'.", without a doubled space.
CommandOutput usage_error(const std::string& command, const std::string& message) {
    CommandOutput output = command_error(message, STATUS_USAGE);
    output.err += "Try 'spindisk " + command + (command.empty() ? "" : " ") + "--help'.\n";
    return output;
}

// Built once on first call; the order here is the order program_usage lists the commands in.
const std::vector<Command>& spindisk_commands() {
    static const std::vector<Command> COMMANDS = {
        {"make", "make a bootable disk from a program, proven to boot", MAKE_USAGE, run_make},
        {"list", "show what is on an image (--json for scripts)", LIST_USAGE, run_list},
        {"extract", "write the program bytes back to a file", EXTRACT_USAGE, run_extract},
        {"boot", "boot an image on a simulated OSI machine", BOOT_USAGE, run_boot},
        {"hfe", "write an HFE file for a floppy emulator", HFE_USAGE, run_hfe},
        {"convert", "write a disk as .65d, HFE or osiemu bit stream", CONVERT_USAGE, run_convert},
        {"dir", "list an OS-65D disk's files (--check: its health)", DIR_USAGE, run_dir},
        {"get", "write a file of an OS-65D disk out (--listing: BASIC as text)", GET_USAGE, run_get},
        {"put", "put a file or BASIC listing onto an OS-65D disk", PUT_USAGE, run_put},
        {"rm", "take a file out of an OS-65D disk's directory", RM_USAGE, run_rm},
        {"format-data", "write a blank OS-65D data disk", FORMAT_DATA_USAGE, run_format_data},
    };
    return COMMANDS;
}

// cause and fix are joined by ": ". A non-empty override_text adds a second line saying nothing
// was written and how to go ahead anyway.
CommandOutput refusal(const std::string& cause, const std::string& fix, const std::string& override_text) {
    CommandOutput output = command_error(fix.empty() ? cause : cause + ": " + fix);
    if (!override_text.empty()) output.err += "spindisk: nothing written; " + override_text + "\n";
    return output;
}

// args[0] is the program's own name, so the command is args[1].
CommandOutput run_spindisk(const std::vector<std::string>& args) {
    CommandOutput output;
    if (args.size() < 2) {
        output = command_error("no command given", STATUS_USAGE);
        output.err += program_usage();
        return output;
    }
    const std::string& first = args[1];
    // A bare "help" is the program's help; "help CMD" falls through to the next branch.
    if (first == "--help" || first == "-h" || (first == "help" && args.size() == 2)) {
        output.out = program_usage();
        return output;
    }
    // "help CMD" is "CMD --help", as git and cargo have it.
    if (first == "help") {
        // args[2] exists here, because "help" with only two arguments was handled above.
        const Command* command = command_named(args[2]);
        if (!command) return usage_error("", "unknown command " + quoted_name(args[2]));
        if (args.size() > 3) return usage_error("", "help takes one COMMAND");
        output.out = command->usage;
        return output;
    }
    if (first == "--version") {
        output.out = std::string("spindisk ") + SPIN_VERSION + "\n";
        return output;
    }
    const Command* command = command_named(first);
    if (!command) return usage_error("", "unknown command " + quoted_name(first));
    // rest drops the program name and the command, so each run function sees only its own
    // arguments.
    const std::vector<std::string> rest(args.begin() + 2, args.end());
    for (const std::string& arg : rest) {
        // Anything after "--" is an argument, so a file named --help can still be passed to a
        // command.
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            output.out = command->usage;
            return output;
        }
    }
    return command->run(rest);
}
