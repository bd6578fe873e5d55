// The summary of spindisk make, and the words for a refused one.
#include "report/make_summary.h"

#include <cstdio>

#include "base/text.h"
#include "base/units.h"
#include "report/boot_report.h"

namespace {

std::string label_text(const LabelFacts& label) {
    if (label.state == LabelState::overwritten || label.state == LabelState::missing) {
        return "none (program data on the directory track)";
    }
    std::string text;
    for (const std::string& line : label.lines) text += (text.empty() ? "" : " / ") + printable_text(line);
    if (text.empty()) text = "(empty)";
    return label.is_default ? text + " (default)" : text;
}

std::string tracks_text(const MakeResult& result) {
    const ImageFacts& facts = result.facts;
    if (facts.boot.mode != BootMode::loader) {
        return "boot code on 0 (" + std::to_string(facts.boot.page_count) + " pages at $2200)";
    }
    const size_t data = facts.tracks.size();
    std::string text = std::string(facts.boot.loader == LoaderKind::fast ? "fast boot loader" : "boot loader") +
                       " on 0, data on 1";
    if (data > 1) text += "-" + std::to_string(data);
    return text + ", terminator on " + std::to_string(facts.terminator.track);
}

// What the program did in its run-on, for the verified line.
std::string run_on_summary(const BootReport& boot) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f ms", report_seconds(boot, boot.run_on_cycles) * MILLISECONDS_PER_SECOND);
    switch (boot.run_on) {
        case RunOnOutcome::not_run: return "";
        case RunOnOutcome::ran: return ", runs " + std::string(ms) + " without a crash";
        case RunOnOutcome::reset: return ", returns to the reset entry after " + std::string(ms);
        case RunOnOutcome::monitor_entry: return ", goes to the monitor after " + std::string(ms);
        case RunOnOutcome::undocumented_opcode:
        case RunOnOutcome::outside_memory:
            return ", CRASHES after " + std::string(ms) + " (written with --allow-errors)";
    }
    return "";
}

std::string verified_text(const MakeResult& result) {
    if (!result.verified) return "no (--no-verify)";
    const BootSettings& settings = result.boot.settings;
    char text[128];
    std::snprintf(text, sizeof text, "starts after %.2f s on %s at %llu Hz", report_seconds(result.boot, result.boot.end_cycle),
                  settings.bench.machine.name, static_cast<unsigned long long>(settings.cpu_hz));
    std::string line = text;
    if (settings.bench.ram_kb != MAX_RAM_KB) line += " with " + std::to_string(settings.bench.ram_kb) + " KB RAM";
    return line + run_on_summary(result.boot);
}

}  // namespace

std::string make_summary(const MakeResult& result, const std::string& output_name, DiskFileKind kind) {
    const Program& program = result.program;
    const DiskGeometry& geometry = geometry_for(result.image_options.format);
    std::string text = "wrote " + output_name + ": " + format_title(kind) + ", " + geometry.name +
                       " disk\n";
    text += "program: " + format_range(program.load_address, program.bytes.size()) + ", " +
            std::to_string(program.bytes.size()) + (program.bytes.size() == 1 ? " byte (" : " bytes (") + input_format_description(result.input_format) +
            (program.pieces > 1 ? ", " + std::to_string(program.pieces) + " pieces, gaps filled with $00" : "") + ")\n";
    text += "tracks: " + tracks_text(result) + "\n";
    text += "start: " + format_address(result.image_options.raw_boot ? program.load_address : result.start_address) + "\n";
    text += "label: " + label_text(result.facts.label) + "\n";
    text += "verified: " + verified_text(result) + "\n";
    return text;
}

std::string make_error_text(const MakeResult& result) {
    if (!result.refused_boot) return result.error;
    ReportExtras verdict;
    verdict.program_range = program_range(result.facts);
    verdict.program = &result.check;
    return boot_verdict_line(result.boot, verdict);
}
