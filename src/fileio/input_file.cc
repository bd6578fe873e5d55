// Whole-file input with a bound on what is read.
#include "fileio/input_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "fileio/paths.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace {

constexpr size_t READ_BLOCK = 64 * 1024;

// Reads on up to bound bytes in all; false on a read error (not on end of file).
bool read_up_to(std::FILE* file, uint64_t bound, std::vector<uint8_t>& bytes) {
    while (bytes.size() < bound) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(READ_BLOCK, bound - bytes.size()));
        const size_t old_size = bytes.size();
        bytes.resize(old_size + want);
        const size_t got = std::fread(bytes.data() + old_size, 1, want, file);
        bytes.resize(old_size + got);
        if (got < want) return !std::ferror(file);
    }
    return true;
}

#ifndef _WIN32
#ifdef __linux__
constexpr long PIPE_FILE_SYSTEM_MAGIC = 0x50495045;  // "PIPE": pipefs, where anonymous pipes live
#endif

// An anonymous pipe reopened by name (/dev/stdin) never waits for a writer,
// and one that is empty at its end is just empty input.
bool is_anonymous_pipe(int fd) {
#ifdef __linux__
    struct statfs file_system {};
    return fstatfs(fd, &file_system) == 0 && static_cast<long>(file_system.f_type) == PIPE_FILE_SYSTEM_MAGIC;
#else
    (void)fd;
    return false;
#endif
}

// Opens a FIFO without waiting for a writer: a read then says at once
// whether one is there (EAGAIN: a writer, no data yet), data is already in
// it, or nothing writes to it (end of file). The byte taken goes to first.
InputStatus open_fifo(const fs::path& path, InputFile& input) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return InputStatus::cannot_open;
    uint8_t first = 0;
    const ssize_t got = read(fd, &first, 1);
    const int error = errno;
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* stream = nullptr;
    if (got >= 0 || error == EAGAIN) {
        stream = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
    }
    if (!stream) {
        close(fd);
        return got < 0 && error != EAGAIN ? InputStatus::read_failed : InputStatus::cannot_open;
    }
    input.handle.reset(stream);
    if (got == 0 && !is_anonymous_pipe(fileno(stream))) return InputStatus::no_writer;
    if (got == 1) input.bytes.push_back(first);
    return InputStatus::ok;
}
#endif

}  // namespace

InputStatus open_and_measure_input(const std::string& name, uint64_t read_bound, InputFile& input) {
    input = InputFile{};
    input.name = name;
    const fs::path path = path_from_argument(name);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || fs::is_directory(status)) return InputStatus::cannot_open;

#ifndef _WIN32
    if (fs::is_fifo(status)) {
        const InputStatus opened = open_fifo(path, input);
        if (opened != InputStatus::ok) {
            input.handle.reset();
            return opened;
        }
    }
#endif
    if (!input.handle) input.handle.reset(open_file(path, "rb"));
    if (!input.handle) return InputStatus::cannot_open;
    if (fs::is_regular_file(status)) {
        const uintmax_t size = fs::file_size(path, error);
        if (error) return InputStatus::cannot_open;
        // Some files say 0 and hold data (/proc/self/status): only reading
        // tells an empty file from those, so they are read like a stream.
        if (size > 0) {
            input.regular = true;
            input.size = size;
            return InputStatus::ok;
        }
    }
    // A pipe or a device has no size to ask for: read it, but never more
    // than the bound, so that /dev/zero ends as "too big".
    const bool read_ok = read_up_to(input.handle.get(), read_bound, input.bytes);
    input.handle.reset();
    if (!read_ok) return InputStatus::read_failed;
    input.size = input.bytes.size();
    return InputStatus::ok;
}

InputStatus read_input(InputFile& input) {
    if (!input.regular || !input.handle) return InputStatus::ok;
    const bool read_ok = read_up_to(input.handle.get(), input.size, input.bytes);
    input.handle.reset();
    if (!read_ok) return InputStatus::read_failed;
    // A file that shrank since it was measured is not the file we measured.
    if (input.bytes.size() != input.size) return InputStatus::read_failed;
    return InputStatus::ok;
}

WholeFileStatus read_whole_file(const std::string& name, uint64_t max_size, std::vector<uint8_t>& bytes) {
    InputFile input;
    const InputStatus opened = open_and_measure_input(name, max_size + 1, input);
    if (opened == InputStatus::cannot_open) return WholeFileStatus::cannot_open;
    if (opened == InputStatus::no_writer) return WholeFileStatus::no_writer;
    if (opened == InputStatus::read_failed) return WholeFileStatus::read_failed;
    if (input.size > max_size) return WholeFileStatus::too_big;
    if (read_input(input) != InputStatus::ok) return WholeFileStatus::read_failed;
    bytes = std::move(input.bytes);
    return WholeFileStatus::ok;
}

WholeFileStatus read_standard_input(uint64_t max_size, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!read_up_to(stdin, max_size + 1, bytes)) return WholeFileStatus::read_failed;
    return bytes.size() > max_size ? WholeFileStatus::too_big : WholeFileStatus::ok;
}

std::string file_read_error(WholeFileStatus status, const std::string& name, uint64_t limit) {
    switch (status) {
        case WholeFileStatus::cannot_open: {
            std::error_code error;
            const std::filesystem::path path = path_from_argument(name);
            if (std::filesystem::is_directory(path, error)) return quoted_name(name) + " is a directory, not a file";
            if (!std::filesystem::exists(path, error) && !error) {
                return "cannot open " + quoted_name(name) + ": no such file";
            }
            return "cannot open " + quoted_name(name);
        }
        case WholeFileStatus::no_writer:
            return "cannot read " + quoted_name(name) +
                   ": it is a FIFO that nothing writes to; start its writer first, or give a file";
        case WholeFileStatus::too_big:
            return quoted_name(name) + " is more than " + std::to_string(limit) + " bytes";
        case WholeFileStatus::read_failed:
        case WholeFileStatus::ok:
            break;
    }
    return "cannot read " + quoted_name(name);
}
