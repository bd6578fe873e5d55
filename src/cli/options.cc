// Option matching, hex values, the label's characters and the usage text.
#include "cli/options.h"

#include <cstring>

#include "base/text.h"
#include "base/units.h"
#include "base/utf8.h"

// Each line ends in \r\n; run.cc prints this unchanged on stdout when an option is unknown or when
// no input file follows the options.
const char USAGE_TEXT[] =
    "Usage: SpinLoad -[leo58] infile [outfile]\r\n"
    "       Create OSI booting disk image from infile\r\n"
    "       Infile is expected to be 6502 OSI executable\r\n"
    "       -5 create 5.25\" disk image\r\n"
    "       -8 create 8\" disk image\r\n"
    "       -lxxxx specify load (target) address in hex for included file\r\n"
    "       -exxxx specify execution address in hex for included file\r\n"
    "       -n\"DiskName\" 6 chars per line disk label for OS65D Dir\r\n"
    "       -t Write Infile as single boot track with no processing of data\r\n"
    "       -o overwrite existing output file\r\n"
    " (ver 1.4b)\r\n";

// run.cc prints this both when there are no arguments at all and when no -l, -s or -t was given.
const char MISSING_LOAD_ADDRESS_MESSAGE[] = "Error: -lxxxx Load Address Required\r\n";

namespace {

// parse_hex_word reads at most this many digits, so a parsed word never exceeds $FFFF.
constexpr int HEX_WORD_DIGITS = 4;
constexpr uint32_t LABEL_QUOTE = '"';

// ASCII-only lowering, so option letters match in either case whatever the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The option must be the lone letter: -t or -T matches, -tx does not.
bool equals_ignoring_case(const std::string& text, char letter) {
    return text.size() == 1 && lower(text[0]) == letter;
}

// The option's letter, when a value follows it in the same argument.
bool has_value(const std::string& text, char letter) {
    return text.size() > 1 && lower(text[0]) == letter;
}

// -n"Disk Name" and -nDiskName give the same label: an opening quote is
// skipped and the next quote ends it. Characters past the 384th are dropped.
std::vector<uint8_t> parse_label(const std::string& text) {
    // Decoding first lets a multibyte character count as one label character; each is then cut to
    // its low eight bits.
    std::vector<uint32_t> characters = decode_utf8_lenient(text);
    std::vector<uint8_t> label;
    size_t i = 0;
    // Only a quote at the very start is skipped: for -n"AB"C the label is AB, and the C after the
    // closing quote is ignored.
    if (i < characters.size() && characters[i] == LABEL_QUOTE) i++;
    for (; i < characters.size() && characters[i] != LABEL_QUOTE; i++) {
        // The cap is checked before each push, so the label never holds more than
        // LABEL_MAX_CHARACTERS bytes.
        if (label.size() == LABEL_MAX_CHARACTERS) break;
        label.push_back(static_cast<uint8_t>(characters[i] & 0xFF));
    }
    return label;
}

// Applies one option (the text after its '-'); false when it is unknown.
bool apply_option(const std::string& text, SpinLoadOptions& options) {
    // Points just past the option letter; for a lone '-' the text is empty, so it points at the
    // empty string and the option is rejected below.
    const char* value = text.c_str() + (text.empty() ? 0 : 1);
    ImageOptions& image = options.image;
    if (text == "5") {
        image.format = DiskFormat::mini;
    } else if (text == "8") {
        image.format = DiskFormat::full;
    } else if (equals_ignoring_case(text, 't')) {
        image.raw_boot_track = true;
        // -t loads at the boot track address only if no -l or -s came before it; a later -l or -s
        // still overrides it.
        if (!options.has_load) image.load_address = BOOT_TRACK_ADDRESS;
        options.has_load = true;
    } else if (equals_ignoring_case(text, 'o')) {
        options.overwrite = true;
    } else if (equals_ignoring_case(text, 'v')) {
        // Accepted for old scripts; it has never changed anything.
    } else if (has_value(text, 'l') || has_value(text, 's')) {
        // parse_hex_word takes up to four leading hex digits, so -l0300 gives $0300 and -lzz gives
        // 0.
        image.load_address = parse_hex_word(value);
        options.has_load = true;
    } else if (has_value(text, 'e')) {
        image.exec_address = parse_hex_word(value);
        image.has_exec = true;
    } else if (!text.empty() && lower(text[0]) == 'n') {
        image.label = parse_label(text.substr(1));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int hex_digit_value(char c) { return hex_digit(static_cast<unsigned char>(c)); }

// Digits are folded in from the left until the fourth digit or the first non-hex character, the
// terminator included: "2A0" gives (2*16+10)*16+0 = $2A0.
uint16_t parse_hex_word(const char* text) {
    unsigned value = 0;
    for (int i = 0; i < HEX_WORD_DIGITS; i++) {
        int digit = hex_digit_value(text[i]);
        if (digit < 0) break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<uint16_t>(value);
}

ParseResult parse_arguments(const std::vector<std::string>& args) {
    ParseResult result;
    // args[0] is the program name, so a list of one argument or none asks for nothing.
    if (args.size() <= 1) {
        result.outcome = ParseOutcome::no_arguments;
        return result;
    }
    SpinLoadOptions& options = result.options;
    bool have_input = false;
    for (size_t i = 1; i < args.size(); i++) {
        const std::string& arg = args[i];
        // An empty argument has no leading '-', so it too is taken as the input path.
        if (arg.empty() || arg[0] != '-') {
            // The first non-option ends the scan: input, then optional output.
            options.input_path = arg;
            have_input = true;
            // Only the argument right after the input is taken as output; any further ones are
            // never looked at.
            if (i + 1 < args.size()) {
                options.output_path = args[i + 1];
                options.has_output_path = true;
            }
            break;
        }
        // The first unknown option ends parsing at once, before the load-address and input checks.
        if (!apply_option(arg.substr(1), options)) {
            result.outcome = ParseOutcome::unknown_argument;
            result.unknown_argument = arg;
            return result;
        }
    }
    // A missing load address is reported before a missing input: "SpinLoad -o" gives
    // missing_load_address, "SpinLoad -l0300" gives no_input.
    if (!options.has_load) {
        result.outcome = ParseOutcome::missing_load_address;
    } else if (!have_input) {
        result.outcome = ParseOutcome::no_input;
    }
    return result;
}
