// OS-65D BASIC files: listing and tokenising.
#include "os65d/basic_file.h"

#include <utility>

#include "base/text.h"

// OS-65D's BASIC names $94 DISK where other versions of this BASIC have SAVE.
const char* const BASIC_KEYWORDS[] = {
    "END",  "FOR",  "NEXT", "DATA", "INPUT", "DIM",    "READ", "LET",  // $80
    "GOTO", "RUN",  "IF",   "RESTORE", "GOSUB", "RETURN", "REM", "STOP",  // $88
    "ON",   "NULL", "WAIT", "LOAD", "DISK",  "DEF",    "POKE", "PRINT",  // $90
    "CONT", "LIST", "CLEAR", "NEW", "TAB(",  "TO",     "FN",   "SPC(",   // $98
    "THEN", "NOT",  "STEP", "+",    "-",     "*",      "/",    "^",      // $A0
    "AND",  "OR",   ">",    "=",    "<",     "SGN",    "INT",  "ABS",    // $A8
    "USR",  "FRE",  "POS",  "SQR",  "RND",   "LOG",    "EXP",  "COS",    // $B0
    "SIN",  "TAN",  "ATN",  "PEEK", "LEN",   "STR$",   "VAL",  "ASC",    // $B8
    "CHR$", "LEFT$", "RIGHT$", "MID$",                                   // $C0
};
const size_t BASIC_KEYWORD_COUNT = sizeof BASIC_KEYWORDS / sizeof BASIC_KEYWORDS[0];
static_assert(sizeof BASIC_KEYWORDS / sizeof BASIC_KEYWORDS[0] == 0x44, "68 tokens, $80 to $C3");

namespace {

constexpr uint8_t TOKEN_DATA = 0x83;
constexpr uint8_t TOKEN_REM = 0x8E;
constexpr uint8_t TOKEN_PRINT = 0x97;
constexpr char QUOTE = '"';
constexpr char STATEMENT_SEPARATOR = ':';
constexpr char PRINT_SHORTHAND = '?';

// A line in memory: link to the next line (2), line number (2), text, 0.
constexpr size_t LINK_SIZE = 2;
constexpr size_t LINE_NUMBER_SIZE = 2;
constexpr size_t LINE_END_SIZE = 1;
// What the input line editor takes: 72 characters on the C1P's BASIC.
constexpr size_t MAX_TOKENISED_LINE = 255;
// OS-65D's header records as the end one byte past the program's closing
// zero link (the link's address + 3), as on all seven programs of tutorial disk 1.
constexpr uint16_t END_POINTER_PAST_LINK = 3;
// The top of memory BASIC's workspace can reach below the I/O area.
constexpr uint32_t WORKSPACE_LIMIT = 0xC000;

uint16_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// File offset of a workspace address: $327E is the byte after the header.
size_t file_offset(uint16_t address) { return address - BASIC_WORKSPACE + BASIC_HEADER_SIZE; }

size_t printable_count(const std::vector<uint8_t>& file) {
    size_t count = 0;
    for (const uint8_t byte : file) count += is_printable_ascii(byte) || byte == '\r' || byte == '\n' ? 1 : 0;
    return count;
}

// What a file that is no BASIC looks like, from its bytes.
std::string looks_like(const std::vector<uint8_t>& file) {
    if (file.empty()) return "it is empty";
    const size_t text = printable_count(file);
    if (text * 4 >= file.size() * 3) return "it is mostly text (" + std::to_string(text * 100 / file.size()) + "% printable): an assembler source?";
    return "it is binary data (" + std::to_string(text * 100 / file.size()) + "% printable): machine code or a data file?";
}

}  // namespace

bool basic_listing(const std::vector<uint8_t>& file, std::string& listing, std::string& why_not) {
    listing.clear();
    const auto refuse = [&](const std::string& reason) {
        why_not = reason + "; " + looks_like(file);
        return false;
    };
    if (file.size() < BASIC_HEADER_SIZE + 1) return refuse("it is shorter than a BASIC header");
    const uint16_t start = word_at(file, 0);
    const uint16_t end = word_at(file, 2);
    if (start < BASIC_PROGRAM_START || start >= end) {
        return refuse("its header's start pointer " + format_address(start) + " and end pointer " +
                      format_address(end) + " are no BASIC program's");
    }
    if (file_offset(end) > file.size()) {
        return refuse("its header's end pointer " + format_address(end) + " lies past the file's " +
                      std::to_string(file.size()) + " bytes");
    }
    uint16_t line = start;
    for (;;) {
        const size_t at = file_offset(line);
        if (at + LINK_SIZE > file.size()) return refuse("a line link points past the file (" + format_address(line) + ")");
        const uint16_t link = word_at(file, at);
        if (link == 0) break;
        if (link <= line || file_offset(link) > file.size() || at + LINK_SIZE + LINE_NUMBER_SIZE > file.size()) {
            return refuse("the line at " + format_address(line) + " links to " + format_address(link));
        }
        // Lines out of order are listed as they stand, as LIST does (a
        // program joined from two can hold them).
        const unsigned number = word_at(file, at + LINK_SIZE);
        std::string text = " " + std::to_string(number) + " ";
        size_t k = at + LINK_SIZE + LINE_NUMBER_SIZE;
        const size_t next = file_offset(link);
        for (; k < next && file[k] != 0; k++) {
            const uint8_t byte = file[k];
            if (byte >= FIRST_TOKEN && byte < FIRST_TOKEN + BASIC_KEYWORD_COUNT) {
                text += BASIC_KEYWORDS[byte - FIRST_TOKEN];
            } else {
                text += static_cast<char>(byte);
            }
        }
        if (k + LINE_END_SIZE != next) return refuse("line " + std::to_string(number) + " does not end where its link points");
        listing += text + "\n";
        line = link;
    }
    return true;
}

namespace {

// The keyword that starts here, tried in the table's order as BASIC's
// tokeniser tries them: the first whose letters all follow wins.
int keyword_at(const std::string& text, size_t at) {
    for (size_t k = 0; k < BASIC_KEYWORD_COUNT; k++) {
        const std::string keyword = BASIC_KEYWORDS[k];
        if (text.compare(at, keyword.size(), keyword) == 0) return static_cast<int>(k);
    }
    return -1;
}

// A line's text as the input line editor stores it. Spaces stay; digits,
// ':' and ';' are never the start of a keyword; '?' is PRINT; a string
// between quotes, the rest of a REM and a DATA statement up to its ':'
// stay as typed.
std::string tokenise_text(const std::string& text) {
    std::string out;
    bool in_data = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == QUOTE) {
            const size_t close = text.find(QUOTE, i + 1);
            const size_t stop = close == std::string::npos ? text.size() : close + 1;
            out += text.substr(i, stop - i);
            i = stop;
            continue;
        }
        if (c == ' ' || in_data || (c >= '0' && c <= ';')) {
            out += c;
            i++;
            if (c == STATEMENT_SEPARATOR) in_data = false;
            continue;
        }
        if (c == PRINT_SHORTHAND) {
            out += static_cast<char>(TOKEN_PRINT);
            i++;
            continue;
        }
        const int keyword = keyword_at(text, i);
        if (keyword < 0) {
            out += c;
            i++;
            continue;
        }
        const uint8_t token = static_cast<uint8_t>(FIRST_TOKEN + keyword);
        out += static_cast<char>(token);
        i += std::string(BASIC_KEYWORDS[keyword]).size();
        if (token == TOKEN_DATA) in_data = true;
        if (token == TOKEN_REM) {
            out += text.substr(i);
            break;
        }
    }
    return out;
}

bool parse_line(const std::string& raw, size_t line_no, unsigned& number, std::string& text, std::string& error) {
    const std::string where = "line " + std::to_string(line_no) + ": ";
    size_t i = 0;
    while (i < raw.size() && raw[i] == ' ') i++;
    if (i == raw.size() || raw[i] < '0' || raw[i] > '9') {
        error = where + "no line number";
        return false;
    }
    unsigned long value = 0;
    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') {
        value = value * 10 + static_cast<unsigned long>(raw[i] - '0');
        if (value > MAX_LINE_NUMBER) {
            error = where + "its number is more than " + std::to_string(MAX_LINE_NUMBER);
            return false;
        }
        i++;
    }
    // BASIC skips the spaces after the number; the text starts at the next character.
    while (i < raw.size() && raw[i] == ' ') i++;
    number = static_cast<unsigned>(value);
    text = raw.substr(i);
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == 0) {
            error = where + "it holds a zero byte, which ends a line in memory";
            return false;
        }
    }
    return true;
}

}  // namespace

bool tokenise_listing(const std::string& text, size_t track_bytes, std::vector<uint8_t>& file, std::string& error) {
    // Lines in the listing's order: a listing shows the program as it stands
    // in memory, which may hold lines out of order or twice (tutorial disk
    // 1's LOANI does), and it comes back as it was.
    std::vector<std::pair<unsigned, std::string>> lines;
    size_t line_no = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        start = end + 1;
        line_no++;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.find_first_not_of(' ') == std::string::npos) continue;
        unsigned number = 0;
        std::string body;
        if (!parse_line(raw, line_no, number, body, error)) return false;
        const std::string tokens = tokenise_text(body);
        if (tokens.size() > MAX_TOKENISED_LINE) {
            error = "line " + std::to_string(line_no) + ": " + std::to_string(tokens.size()) +
                    " bytes once tokenised, more than the " + std::to_string(MAX_TOKENISED_LINE) + " a line can hold";
            return false;
        }
        if (tokens.empty()) {
            error = "line " + std::to_string(line_no) + ": line " + std::to_string(number) + " has no text";
            return false;
        }
        lines.emplace_back(number, tokens);
    }
    std::vector<uint8_t> memory = {0};  // $327E
    for (const auto& line : lines) {
        const size_t length = LINK_SIZE + LINE_NUMBER_SIZE + line.second.size() + LINE_END_SIZE;
        const uint32_t link = BASIC_WORKSPACE + static_cast<uint32_t>(memory.size() + length);
        if (link + LINK_SIZE + END_POINTER_PAST_LINK > WORKSPACE_LIMIT) {
            error = "the program does not fit in BASIC's workspace ($327E to $BFFF)";
            return false;
        }
        memory.push_back(static_cast<uint8_t>(link & 0xFF));
        memory.push_back(static_cast<uint8_t>(link >> 8));
        memory.push_back(static_cast<uint8_t>(line.first & 0xFF));
        memory.push_back(static_cast<uint8_t>(line.first >> 8));
        memory.insert(memory.end(), line.second.begin(), line.second.end());
        memory.push_back(0);
    }
    const uint16_t closing_link = static_cast<uint16_t>(BASIC_WORKSPACE + memory.size());
    memory.push_back(0);
    memory.push_back(0);
    const uint16_t end = static_cast<uint16_t>(closing_link + END_POINTER_PAST_LINK);
    // Saved up to the end pointer: the byte between the closing link and it is 0 here.
    memory.resize(end - BASIC_WORKSPACE, 0);
    const size_t size = BASIC_HEADER_SIZE + memory.size();
    const size_t tracks = (size + track_bytes - 1) / track_bytes;
    file.assign(tracks * track_bytes, 0);
    file[0] = static_cast<uint8_t>(BASIC_PROGRAM_START & 0xFF);
    file[1] = static_cast<uint8_t>(BASIC_PROGRAM_START >> 8);
    file[2] = static_cast<uint8_t>(end & 0xFF);
    file[3] = static_cast<uint8_t>(end >> 8);
    file[BASIC_TRACKS_OFFSET] = static_cast<uint8_t>(tracks);
    std::copy(memory.begin(), memory.end(), file.begin() + BASIC_HEADER_SIZE);
    return true;
}
