// The summary spindisk make prints after a disk was written, and the page
// shows.
#pragma once

#include <string>

#include "make/make_disk.h"

// Lines for stdout: the output and its format, the disk, the program's range
// and size, the tracks, the start, the label and the verification.
// output_name is as it is to be shown ('x.65d', standard output).
std::string make_summary(const MakeResult& result, const std::string& output_name, DiskFileKind kind);

// The same as one JSON object (see docs/spindisk.md); output_name "" for
// standard output.
std::string make_summary_json(const MakeResult& result, const std::string& output_name, DiskFileKind kind);

// What a refused make says after "spindisk: ": the boot's verdict line when
// the boot failed ("Boot failed: ..."), else make's own error.
std::string make_error_text(const MakeResult& result);

// A disk make would not write, in the house order: the cause in the user's
// terms and the fix (from the image reader's findings where one explains
// it), then the option that overrides the check, with what the check saw.
struct MakeRefusal {
    std::string cause;          // "the program's $0100-$0A0F overlaps the memory the loader uses ..."
    std::string fix;            // "" when the cause carries its fix
    std::string override_text;  // "--allow-errors writes it anyway", or the failed boot and --no-verify
};

// For a result refused on its findings or its boot (refused_findings or refused_boot).
MakeRefusal make_refusal(const MakeResult& result);
