// spindisk's entry point: runs the command, prints what it produced, returns
// its status; a report that cannot be written all the way is a failure, and
// its message says whether the command's file was written all the same.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/platform_args.h"
#include "spindisk/command.h"

namespace {

const char CANNOT_WRITE_OUTPUT[] = "spindisk: cannot write to standard output\n";
const char OUT_OF_MEMORY[] = "spindisk: out of memory\n";

bool write_all(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

int print_and_finish(const CommandOutput& output) {
    const bool out_written = write_all(stdout, output.out);
    // A summary of what went to standard output would claim what did not happen.
    const bool err_written = write_all(stderr, out_written ? output.err + output.err_after_out : output.err);
    if (!out_written) {
        write_all(stderr, output.written.empty() ? std::string(CANNOT_WRITE_OUTPUT)
                                                 : "spindisk: wrote " + output.written +
                                                       ", but could not write the summary to standard output\n");
    }
    // A command that failed already says so; one that succeeded has not
    // delivered its report.
    if ((!out_written || !err_written) && output.status == STATUS_SUCCESS) return STATUS_FAILURE;
    return output.status;
}

}  // namespace

int main(int argc, char** argv) {
    // The one exception spindisk meets: the standard library's allocation
    // failure. Unwinding to here lets every output's owner remove its
    // temporary file, so nothing partial is left.
    try {
        return print_and_finish(run_spindisk(platform_arguments(argc, argv)));
    } catch (const std::bad_alloc&) {
        std::fputs(OUT_OF_MEMORY, stderr);
        return STATUS_FAILURE;
    }
}
