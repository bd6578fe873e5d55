// Output naming and the summary of spindisk make.
#include "spindisk/make_summary.h"

#include <cstdio>

#include "base/text.h"
#include "base/utf8.h"
#include "fileio/paths.h"
#include "spindisk/disk_writing.h"
#include "spindisk/json_writer.h"

namespace {

// The offset of the last extension's dot in the file's own name, or npos.
size_t extension_dot(const std::string& name) {
    // Walks backwards from the end so the first dot met is the last extension; meeting a separator
    // first means the file's own name has no dot, so "a.b/prog" stops at '/' and gives npos.
    for (size_t i = name.size(); i > 0; i--) {
        const char c = name[i - 1];
        if (is_path_separator(c)) return std::string::npos;
        // A dot at the very start of the name, or right after a separator, begins a hidden name
        // rather than an extension: ".hidden" and "dir/.hidden" give npos, while "game.bin" gives
        // 4.
        if (c == '.') return i - 1 == 0 || is_path_separator(name[i - 2]) ? std::string::npos : i - 1;
    }
    return std::string::npos;
}

std::string label_text(const LabelFacts& label) {
    // An overwritten or missing label means the directory track holds program data, so no label
    // lines are shown at all.
    if (label.state == LabelState::overwritten || label.state == LabelState::missing) {
        return "none (program data on the directory track)";
    }
    std::string text;
    // Each line passes through printable_text and the lines are joined with " / ": lines "GAME"
    // and "V2" give "GAME / V2".
    for (const std::string& line : label.lines) text += (text.empty() ? "" : " / ") + printable_text(line);
    // No lines, or only empty ones, show "(empty)" so the summary never has a blank value.
    if (text.empty()) text = "(empty)";
    return label.is_default ? text + " (default)" : text;
}

std::string tracks_text(const MakeResult& result) {
    const ImageFacts& facts = result.facts;
    // Only loader mode has data tracks and a terminator; any other boot mode is described as its
    // page count on track 0 at $2200.
    if (facts.boot.mode != BootMode::loader) {
        return "boot code on 0 (" + count_text(facts.boot.page_count, "page") + " at $2200)";
    }
    const size_t data = facts.tracks.size();
    std::string text = std::string(facts.boot.loader == LoaderKind::fast ? "fast boot loader" : "boot loader") +
                       " on 0, data on 1";
    // A range is shown only for more than one data track: three entries in facts.tracks read "data
    // on 1-3", one stays "data on 1".
    if (data > 1) text += "-" + std::to_string(data);
    return text + ", terminator on " + std::to_string(facts.terminator.track);
}

std::string verified_text(const MakeResult& result) {
    // Without verification there was no boot run to time, so the text names the option that turned
    // it off.
    if (!result.verified) return "no (--no-verify)";
    char text[96];
    // snprintf bounds the text to the 96-byte buffer, truncating instead of writing past it.
    std::snprintf(text, sizeof text, "starts after %.2f s at %llu Hz", report_seconds(result.boot, result.boot.end_cycle),
                  static_cast<unsigned long long>(result.boot.settings.cpu_hz));
    return text;
}

// Six fixed decimals, so 1.5 becomes "1.500000"; the text is placed in the JSON report as the
// number itself.
std::string seconds_json(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

}  // namespace

std::string default_output_name(const std::string& input_name, DiskFileKind kind, DiskFormat disk) {
    const size_t dot = extension_dot(input_name);
    // A name with no extension keeps all of itself as the stem, so ".hidden" becomes ".hidden"
    // plus the output's extension.
    const std::string stem = dot == std::string::npos ? input_name : input_name.substr(0, dot);
    return stem + output_extension(kind, disk);
}

std::string make_summary(const MakeResult& result, const std::string& output_name, DiskFileKind kind) {
    const Program& program = result.program;
    const DiskGeometry& geometry = geometry_for(result.image_options.format);
    std::string text = "wrote " + output_name + ": " + format_title(kind) + ", " + geometry.name +
                       " disk\n";
    // format_range gets the load address and byte count; "byte" stays singular only for a one-byte
    // program.
    text += "program: " + format_range(program.load_address, program.bytes.size()) + ", " +
            std::to_string(program.bytes.size()) + (program.bytes.size() == 1 ? " byte (" : " bytes (") + input_format_description(result.input_format) +
            (program.pieces > 1 ? ", " + std::to_string(program.pieces) + " pieces, gaps filled with $00" : "") + ")\n";
    text += "tracks: " + tracks_text(result) + "\n";
    // A raw boot starts at the load address, so the start address in the result is not shown then;
    // the JSON report makes the same choice.
    text += "start: " + format_address(result.image_options.raw_boot ? program.load_address : result.start_address) + "\n";
    text += "label: " + label_text(result.facts.label) + "\n";
    text += "verified: " + verified_text(result) + "\n";
    return text;
}

std::string make_summary_json(const MakeResult& result, const std::string& output_name, DiskFileKind kind) {
    const Program& program = result.program;
    const size_t size = program.bytes.size();
    std::vector<std::string> label;
    // Label lines go in as JSON strings straight from the facts, without the printable_text pass
    // the text summary uses.
    for (const std::string& line : result.facts.label.lines) label.push_back(json_string(line));
    std::vector<std::string> findings;
    for (const MakeFinding& finding : result.findings) {
        // Any level other than note or warning is reported as "error".
        const char* level = finding.level == FindingLevel::note      ? "note"
                            : finding.level == FindingLevel::warning ? "warning"
                                                                     : "error";
        findings.push_back(json_object({{"level", json_string(level)},
                                        {"code", json_string(finding.code)},
                                        {"message", json_string(finding.message)}}));
    }
    const bool raw = result.image_options.raw_boot;
    // An empty output name gives null, for standard output; end_address is computed in 16 bits, so
    // load $2000 with 256 bytes gives $20FF, and loader, boot_seconds and cpu_hz are null when
    // there is no loader or no verification.
    return json_report({
        {"output", output_name.empty() ? JSON_NULL : json_string(output_name)},
        {"output_format", json_string(format_title(kind))},
        {"disk", json_string(geometry_for(result.image_options.format).name)},
        {"input_format", json_string(input_format_description(result.input_format))},
        {"load_address", json_number(program.load_address)},
        {"end_address", json_number(static_cast<uint16_t>(program.load_address + size - 1))},
        {"size", json_number(size)},
        {"pieces", json_number(program.pieces)},
        {"start_address", json_number(raw ? program.load_address : result.start_address)},
        {"boot", json_string(raw ? "raw" : "loader")},
        {"loader", raw ? JSON_NULL : json_string(loader_info(result.image_options.loader).name)},
        {"label", json_array(label)},
        {"label_default", json_bool(result.facts.label.is_default)},
        {"verified", json_bool(result.verified)},
        {"boot_seconds", result.verified ? seconds_json(report_seconds(result.boot, result.boot.end_cycle)) : JSON_NULL},
        {"cpu_hz", result.verified ? json_number(result.boot.settings.cpu_hz) : JSON_NULL},
        {"findings", json_array(findings)},
    });
}

namespace {

// Pairs each name --output-format takes with the file kind it selects.
struct OutputKindName {
    const char* name;
    DiskFileKind kind;
};
constexpr OutputKindName OUTPUT_KIND_NAMES[] = {
    {"65d", DiskFileKind::image}, {"hfe", DiskFileKind::hfe}, {"osi", DiskFileKind::osi_stream}};

}  // namespace

// Exact, case-sensitive match against the table; kind is left untouched when no entry matches.
bool output_kind_from_name(const std::string& name, DiskFileKind& kind) {
    for (const OutputKindName& entry : OUTPUT_KIND_NAMES) {
        if (name == entry.name) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

bool label_from_text(const std::string& text, std::vector<uint8_t>& label) {
    // Lenient decoding lets invalid UTF-8 still yield characters instead of failing.
    const std::vector<uint32_t> characters = decode_utf8_lenient(text);
    // The limit counts decoded characters, not bytes, so a two-byte UTF-8 character counts once.
    if (characters.size() > LABEL_MAX_CHARACTERS) return false;
    // The label is cleared only after the length check, so a refused text leaves the caller's
    // label as it was.
    label.clear();
    // Only the low 8 bits are kept: U+00E9 becomes 0xE9, and U+20AC becomes 0xAC.
    for (uint32_t character : characters) label.push_back(static_cast<uint8_t>(character & 0xFF));
    return true;
}
