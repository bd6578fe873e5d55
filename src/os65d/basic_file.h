// OS-65D's BASIC files: the header and workspace OS-65D saves, the listing
// LIST prints from it, and the tokeniser that turns a listing back into the
// file OS-65D would have saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A BASIC file starts with five bytes: the program's start pointer, its end
// pointer (low byte first) and its length in tracks; then the workspace as it
// stands in memory from $327E on (OS-65D 3.3 on the C1P).
constexpr size_t BASIC_HEADER_SIZE = 5;
constexpr uint16_t BASIC_WORKSPACE = 0x327E;
constexpr uint16_t BASIC_PROGRAM_START = 0x327F;  // the program's first line; $327E holds a 0
constexpr size_t BASIC_TRACKS_OFFSET = 4;

// Tokens are the bytes $80 to $C3, in this table's order.
constexpr uint8_t FIRST_TOKEN = 0x80;
extern const char* const BASIC_KEYWORDS[];
extern const size_t BASIC_KEYWORD_COUNT;  // 68

// Microsoft BASIC's largest line number.
constexpr unsigned MAX_LINE_NUMBER = 63999;

// The listing as LIST prints it: per line a space, the number, a space, the
// text with each token written out, "\n". False with what the file looks
// like instead when it is not a BASIC file ("its start pointer $0000 is below
// the workspace: an assembler source or a data file?").
bool basic_listing(const std::vector<uint8_t>& file, std::string& listing, std::string& why_not);

// A listing (as basic_listing writes it, or as a person types it: keywords in
// upper case) tokenised as BASIC's input line editor does and laid out as
// OS-65D saves it, the lines in the listing's order, padded with zeros to
// whole tracks of track_bytes. False with the line at fault: "line 3: no
// line number", a number past 63999, a line with no text, a program too big
// for memory. Blank lines are skipped.
bool tokenise_listing(const std::string& text, size_t track_bytes, std::vector<uint8_t>& file, std::string& error);
