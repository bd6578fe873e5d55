// How every spindisk command that writes a file (make, extract, hfe,
// convert) writes it, names it and reports it, so that they say it one way:
// "-" is standard output (the summary then goes to standard error), the
// summary is printed only after the file is committed, -q drops summary and
// warnings, --json gives the summary as one JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "spindisk/arguments.h"
#include "spindisk/command.h"

// Standard output (or input) as a file name on the command line.
constexpr char STANDARD_STREAM[] = "-";

// The options every writing command takes alike.
extern const OptionSpec FORCE_OPTION;  // --force: overwrite OUT if it exists
extern const OptionSpec QUIET_OPTION;  // -q, --quiet: no summary, notes or warnings; errors still
extern const OptionSpec JSON_OPTION;   // --json: the summary as one JSON object

// Whether OUT means standard output: "-", or a name for the very file
// standard output already is (/dev/stdout), which is written as it stands.
bool names_standard_output(const std::string& name);

// How a summary names where the bytes went: 'out.65d' or standard output.
std::string output_name_text(const std::string& name);

// Writes the whole file through the failure-safe output (an existing name
// only with force). Empty when written, else the message for
// "spindisk: <message>": "'X' exists (use --force to overwrite)", "cannot
// open 'X' for writing" or "cannot write 'X'". A written file whose
// directory could not be synced gets a warning line in warning.
std::string write_output_file(const std::string& name, bool force, const std::vector<uint8_t>& bytes,
                              std::string& warning);

// Writes bytes as OUT: to standard output (they become output.out), or to
// the file, which is then committed before anything is printed
// (output.written names it). False with output holding the failure.
bool deliver_output(const std::string& name, bool force, const std::vector<uint8_t>& bytes, CommandOutput& output);

// The report of a delivered output: the summary on standard output, or on
// standard error after the bytes when they went to standard output; the
// warnings (whole "spindisk: warning: ..." lines) on standard error. -q
// drops both.
void add_report(CommandOutput& output, const std::string& name, const std::string& summary,
                const std::string& warnings, bool quiet);
