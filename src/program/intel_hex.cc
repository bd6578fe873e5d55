// Reading Intel HEX records into one program.
#include "program/intel_hex.h"

#include "base/text.h"
#include "program/hex_text.h"
#include "program/program_memory.h"

namespace {

constexpr char RECORD_MARK = ':';
// A record's bytes: length at 0, address at 1-2, type at 3, data from DATA_OFFSET, checksum last,
// so a record of n data bytes holds n + 5 bytes.
constexpr size_t RECORD_OVERHEAD = 5;  // length, address (2), type, checksum
constexpr size_t DATA_OFFSET = 4;

enum RecordType : uint8_t {
    DATA = 0x00,
    END_OF_FILE = 0x01,
    SEGMENT_BASE = 0x02,   // base = value * 16
    SEGMENT_START = 0x03,  // CS:IP
    LINEAR_BASE = 0x04,    // base = value << 16
    LINEAR_START = 0x05,   // EIP
};
constexpr size_t BASE_RECORD_LENGTH = 2;
constexpr size_t START_RECORD_LENGTH = 4;
constexpr uint32_t SEGMENT_SHIFT = 4;
constexpr uint32_t LINEAR_SHIFT = 16;

// State carried from line to line: memory gathers every data byte, base is added to each data
// record's 16-bit address, ended is set by the end-of-file record, and program receives the start
// address and then the joined bytes.
struct HexState {
    ProgramMemory memory;
    uint32_t base = 0;
    bool ended = false;
    Program program;
};

// Reads count bytes as one number, high byte first: 12 34 gives 0x1234. Callers read only inside a
// record whose length check_record has confirmed.
uint32_t big_endian(const std::vector<uint8_t>& record, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; i++) value = value << 8 | record[at + i];
    return value;
}

// The record's bytes, with its length and checksum checked; "" when sound.
std::string check_record(const std::string& text, std::vector<uint8_t>& record) {
    std::string error;
    // text[0] needs a non-empty line; read_intel_hex skips empty lines before calling this.
    if (text[0] != RECORD_MARK) return "a record starts with ':', not " + character_text(static_cast<uint8_t>(text[0]));
    if (!hex_bytes(text, 1, record, error)) return error;
    if (record.size() < RECORD_OVERHEAD) return "a record has at least 5 bytes, this one " + std::to_string(record.size());
    // The length byte must match what the line holds: ":03..." must carry 3 + 5 = 8 bytes.
    if (record.size() != record[0] + RECORD_OVERHEAD) {
        return "the record says " + std::to_string(record[0]) + " data bytes but holds " +
               std::to_string(record.size() - RECORD_OVERHEAD);
    }
    uint8_t sum = 0;
    // Every byte but the checksum is summed mod 256, and the checksum must be its negation so the
    // whole record sums to zero: 00 00 00 01 sums to 01, so the checksum is FF.
    for (size_t i = 0; i + 1 < record.size(); i++) sum = static_cast<uint8_t>(sum + record[i]);
    const uint8_t expected = static_cast<uint8_t>(-sum);
    if (record.back() != expected) {
        return "checksum " + format_byte(record.back()) + " should be " + format_byte(expected);
    }
    return "";
}

std::string store_data(const std::vector<uint8_t>& record, HexState& state) {
    // The first address is base plus the record's address. Each byte is then tested on its own, so
    // a record may start below $FFFF and still be refused part way through.
    const uint32_t first = state.base + big_endian(record, 1, 2);
    const size_t count = record[0];
    for (size_t i = 0; i < count; i++) {
        const uint32_t address = first + static_cast<uint32_t>(i);
        if (address > 0xFFFF) return "data at " + format_wide_address(address) + ", past $FFFF";
        const uint8_t value = record[DATA_OFFSET + i];
        // A refusal from store_once is reported with the byte memory already holds at that
        // address.
        if (!store_once(state.memory, static_cast<uint16_t>(address), value)) {
            return format_address(address) + " is given " + format_byte(value) + " here but " +
                   format_byte(memory_byte(state.memory, static_cast<uint16_t>(address))) + " before";
        }
    }
    return "";
}

std::string apply_record(const std::vector<uint8_t>& record, HexState& state) {
    const size_t length = record[0];
    const uint8_t type = record[3];
    switch (type) {
        case DATA:
            return store_data(record, state);
        case END_OF_FILE:
            // Data here would be silently dropped: the file is not what its writer meant.
            if (length != 0) return "the end-of-file record carries data (" + std::to_string(length) + (length == 1 ? " byte" : " bytes") + "); it has none";
            state.ended = true;
            return "";
        case SEGMENT_BASE:
        case LINEAR_BASE:
            if (length != BASE_RECORD_LENGTH) return "a base address record has 2 data bytes";
            // A segment base is multiplied by 16 ($1000 gives $10000). A linear base moves by 16
            // bits, so any non-zero one puts later data past $FFFF.
            state.base = big_endian(record, DATA_OFFSET, 2) << (type == SEGMENT_BASE ? SEGMENT_SHIFT : LINEAR_SHIFT);
            return "";
        case SEGMENT_START:
        case LINEAR_START: {
            if (length != START_RECORD_LENGTH) return "a start address record has 4 data bytes";
            const uint32_t value = big_endian(record, DATA_OFFSET, 4);
            // A segment start holds CS in its high half and IP in its low half; CS $0010 and IP
            // $0005 give $0105. A linear start is used as it stands.
            const uint32_t start = type == SEGMENT_START ? (value >> 16 << SEGMENT_SHIFT) + (value & 0xFFFF) : value;
            if (start > 0xFFFF) return "start address " + format_wide_address(start) + ", past $FFFF";
            // Two different starts leave the program's real one unknown; the
            // S-record reader refuses a second S9 for the same reason.
            if (state.program.has_start && state.program.start_address != start) {
                return "a second start address, " + format_address(start) + ", after " +
                       format_address(state.program.start_address);
            }
            // The same start given twice is accepted; only a different second one is refused.
            state.program.has_start = true;
            state.program.start_address = static_cast<uint16_t>(start);
            return "";
        }
    }
    // Any type above LINEAR_START reaches here.
    return "unknown record type " + format_byte(type);
}

}  // namespace

ProgramRead read_intel_hex(const uint8_t* bytes, size_t size) {
    HexState state;
    int last_line = 0;
    for (const TextLine& line : text_lines(bytes, size)) {
        // Remembered so that a missing end-of-file record is reported at the file's last line.
        last_line = line.number;
        if (line.text.empty()) continue;
        // Only non-empty lines count as text after the end; blank lines there pass.
        if (state.ended) return program_failure(line.number, "text after the end-of-file record");
        std::vector<uint8_t> record;
        std::string error = check_record(line.text, record);
        // apply_record runs only on a record that passed check_record, so its fixed offsets lie
        // within the record.
        if (error.empty()) error = apply_record(record, state);
        if (!error.empty()) return program_failure(line.number, error);
    }
    if (!state.ended) return program_failure(last_line, "no end-of-file record (:00000001FF): the file may be cut short");
    if (!join_program(state.memory, state.program)) return program_failure(0, "no data records");
    ProgramRead read;
    read.ok = true;
    read.program = state.program;
    return read;
}
