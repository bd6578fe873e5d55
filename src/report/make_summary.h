// The summary spindisk make prints after a disk was written, and the page
// shows.
#pragma once

#include <string>

#include "make/make_disk.h"

// Lines for stdout: the output and its format, the disk, the program's range
// and size, the tracks, the start, the label and the verification.
std::string make_summary(const MakeResult& result, const std::string& output_name, DiskFileKind kind);

// What a refused make says after "spindisk: ": the boot's verdict line when
// the boot failed ("Boot failed: ..."), else make's own error.
std::string make_error_text(const MakeResult& result);
