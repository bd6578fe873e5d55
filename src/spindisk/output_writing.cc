// The one way spindisk's commands write a file, word its failures and report it.
#include "spindisk/output_writing.h"

#include "base/text.h"
#include "fileio/output_file.h"
#include "fileio/paths.h"

const OptionSpec FORCE_OPTION = {"force", false};
const OptionSpec QUIET_OPTION = {"quiet", false, 'q'};
const OptionSpec JSON_OPTION = {"json", false};

bool names_standard_output(const std::string& name) {
    // Either the literal "-" or a path that resolves to the very file standard output already is.
    return name == STANDARD_STREAM || is_standard_output(path_from_argument(name));
}

std::string output_name_text(const std::string& name) {
    return names_standard_output(name) ? "standard output" : quoted_name(name);
}

std::string write_output_file(const std::string& name, bool force, const std::vector<uint8_t>& bytes,
                              std::string& warning) {
    OutputFile output;
    // Built once because both an existing name and a name that appears during the write report the
    // same message.
    const std::string exists = quoted_name(name) + " exists (use --force to overwrite)";
    switch (open_output(name, force, output)) {
        case OutputOpen::exists:
            return exists;
        case OutputOpen::cannot_open:
            return "cannot open " + quoted_name(name) + " for writing";
        case OutputOpen::ok:
            break;
    }
    // A name that appeared while the file was written is left alone, as if
    // it had been there from the start.
    if (!finish_output(output, bytes.data(), bytes.size())) {
        // A name taken while finishing is treated as one that existed from the start, so --force
        // is suggested in either case.
        return output.name_taken ? exists : "cannot write " + quoted_name(name);
    }
    // An unsynced directory still counts as written: the result is "" and only a warning line is
    // added.
    if (output.directory_unsynced) {
        warning += "spindisk: warning: wrote " + quoted_name(name) +
                   ", but its directory could not be synced: the file may not survive a power cut\n";
    }
    return "";
}

bool deliver_output(const std::string& name, bool force, const std::vector<uint8_t>& bytes, CommandOutput& output) {
    if (names_standard_output(name)) {
        // Bytes for standard output become output.out; there is no file to commit, so written
        // stays unset.
        output.out.assign(bytes.begin(), bytes.end());
        return true;
    }
    std::string warning;
    const std::string error = write_output_file(name, force, bytes, warning);
    if (!error.empty()) {
        output = command_error(error);
        return false;
    }
    // written is set only once the file has been committed, and any sync warning goes to standard
    // error.
    output.written = quoted_name(name);
    output.err += warning;
    return true;
}

void add_report(CommandOutput& output, const std::string& name, const std::string& summary,
                const std::string& warnings, bool quiet) {
    // Quiet drops both the summary and the warnings passed in.
    if (quiet) return;
    // The summary goes after the output bytes on standard error when the bytes occupy standard
    // output, so standard output holds only the file.
    output.err += warnings;
    (names_standard_output(name) ? output.err_after_out : output.out) += summary;
}
