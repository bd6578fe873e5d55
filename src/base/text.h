// How messages and listings write bytes and addresses: printable ASCII, and
// hexadecimal the way 6502 programmers write it ("$0300", "$4C").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr unsigned char FIRST_PRINTABLE = 0x20;  // space
constexpr unsigned char LAST_PRINTABLE = 0x7E;   // tilde

constexpr bool is_printable_ascii(unsigned char byte) { return byte >= FIRST_PRINTABLE && byte <= LAST_PRINTABLE; }

// 0..15 for 0-9, a-f, A-F; -1 for anything else.
constexpr int hex_digit(unsigned char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// Bytes for a terminal: printable ASCII as it is, a backslash doubled,
// anything else as \xNN ("A\x00B\\").
inline std::string printable_text(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (is_printable_ascii(byte)) {
            text += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

// A file name for a message: as it is (UTF-8 included), but each control
// character, which would act on the terminal, as \xNN: the C0 controls, DEL,
// and the C1 controls as UTF-8 writes them (C2 80..C2 9F; C2 9B is CSI).
inline std::string terminal_safe_name(const std::string& name) {
    constexpr unsigned char DELETE_CHARACTER = 0x7F;
    constexpr unsigned char C1_LEAD_BYTE = 0xC2;
    constexpr unsigned char C1_FIRST = 0x80;
    constexpr unsigned char C1_LAST = 0x9F;
    std::string text;
    const auto escape = [&text](unsigned char byte) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        text += escaped;
    };
    for (size_t i = 0; i < name.size(); i++) {
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        const unsigned char next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (byte == C1_LEAD_BYTE && next >= C1_FIRST && next <= C1_LAST) {
            escape(byte);
            escape(next);
            i++;
        } else if (byte < FIRST_PRINTABLE || byte == DELETE_CHARACTER) {
            escape(byte);
        } else {
            text += name[i];
        }
    }
    return text;
}

// A file name as spindisk's messages show it: 'name', terminal-safe.
inline std::string quoted_name(const std::string& name) { return "'" + terminal_safe_name(name) + "'"; }

// A count and its noun, singular for one: "1 page", "2 pages", "0 bytes".
inline std::string count_text(size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "4C": a byte as a dump shows it.
inline std::string hex_byte(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// "$4C"
inline std::string format_byte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%02X", value & 0xFFu);
    return text;
}

// How a byte that is out of place reads in a message: 'x', or byte $07.
inline std::string character_text(uint8_t c) {
    if (is_printable_ascii(c)) return std::string("'") + static_cast<char>(c) + "'";
    return "byte " + format_byte(c);
}

// "$0300"
inline std::string format_address(unsigned address) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", address & 0xFFFFu);
    return text;
}

// A range of length (at least 1) bytes from start, wrapping at $FFFF: "$FFFA-$07F6".
inline std::string format_range(uint16_t start, size_t length) {
    return format_address(start) + "-" + format_address(static_cast<uint16_t>(start + length - 1));
}
