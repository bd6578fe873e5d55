// Reading a whole input file into memory: regular files are measured first
// (a huge one is refused unread), anything else is read up to a bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/paths.h"

// no_writer: a FIFO that nothing has open for writing, which would hold the
// open (and the user) until something does.
enum class InputStatus { ok, cannot_open, read_failed, no_writer };

struct InputFile {
    std::string name;            // as the user gave it, for messages
    bool regular = false;        // measured by its size, read later
    uint64_t size = 0;           // measured size, or bytes read from a stream
    std::vector<uint8_t> bytes;  // the contents once read
    InputHandle handle;          // open until the contents are read
};

// Opens the input and learns its size. A regular file is only measured
// (unless its size is 0, which some files with data report); a pipe or
// device is read at once, up to read_bound bytes (one past the largest
// acceptable input is enough to tell "too big").
InputStatus open_and_measure_input(const std::string& name, uint64_t read_bound, InputFile& input);

// Reads a measured regular file whole; a no-op for streams already read.
InputStatus read_input(InputFile& input);

enum class WholeFileStatus { ok, cannot_open, too_big, read_failed, no_writer };

// Reads a whole file of at most max_size bytes (pipes and devices too).
WholeFileStatus read_whole_file(const std::string& name, uint64_t max_size, std::vector<uint8_t>& bytes);

// What every command says about a file it could not read: "cannot open
// 'x': no such file", "'x' is a directory, not a file", "'x' is more than
// N bytes" (limit), "cannot read 'x': it is a FIFO that nothing writes
// to; ...", "cannot read 'x'".
std::string file_read_error(WholeFileStatus status, const std::string& name, uint64_t limit);

// Reads standard input whole, up to max_size bytes.
WholeFileStatus read_standard_input(uint64_t max_size, std::vector<uint8_t>& bytes);
