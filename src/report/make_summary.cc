// The summary of spindisk make, and the words for a refused one.
#include "report/make_summary.h"

#include <cstdio>

#include "base/text.h"
#include "base/units.h"
#include "disk/finding_advice.h"
#include "report/boot_report.h"
#include "report/json_writer.h"

namespace {

// Shows "none" when program data took the label's place. Otherwise the label lines are joined with
// " / ", each passed through printable_text. An empty result reads "(empty)", and a default label
// gets " (default)" appended. For example, lines "HELLO" and "V1" give "HELLO / V1".
std::string label_text(const LabelFacts& label) {
    if (label.state == LabelState::overwritten || label.state == LabelState::missing) {
        return "none (program data on the directory track)";
    }
    std::string text;
    // The separator goes in only once text holds something, so a first line that prints as nothing
    // adds no leading " / ".
    for (const std::string& line : label.lines) text += (text.empty() ? "" : " / ") + printable_text(line);
    if (text.empty()) text = "(empty)";
    return label.is_default ? text + " (default)" : text;
}

// Without the loader, everything sits on track 0 as boot code loaded at $2200. With it, the data
// tracks run from 1 up to the number of data tracks. For example, three data tracks read "data on
// 1-3" and one reads "data on 1". The terminator's own track number is appended.
std::string tracks_text(const MakeResult& result) {
    const ImageFacts& facts = result.facts;
    if (facts.boot.mode != BootMode::loader) {
        return "boot code on 0 (" + count_text(facts.boot.page_count, "page") + " at $2200)";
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
    // The duration is formatted before the switch, even for not_run, whose text drops it.
    // run_on_cycles are turned into seconds and scaled to milliseconds with one decimal, e.g.
    // "12.5 ms".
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
    // Reached only by a value outside the listed enumerators; it adds nothing to the line.
    return "";
}

// The time is the boot's end cycle in seconds, with two decimals. RAM is named only when the bench
// has less or more than MAX_RAM_KB, so the usual machine adds no clause. The run-on text goes
// last.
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

// Six decimals, returned unquoted so it stands as a JSON number.
std::string seconds_json(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

}  // namespace

// Builds one line each for output, program, tracks, start, label and verification, in that order,
// each ending in a newline.
std::string make_summary(const MakeResult& result, const std::string& output_name, DiskFileKind kind) {
    const Program& program = result.program;
    const DiskGeometry& geometry = geometry_for(result.image_options.format);
    std::string text = "wrote " + output_name + ": " + format_title(kind) + ", " + geometry.name +
                       " disk\n";
    // "byte" is singular only for a size of 1. The pieces note appears only when the input had
    // more than one piece.
    text += "program: " + format_range(program.load_address, program.bytes.size()) + ", " +
            std::to_string(program.bytes.size()) + (program.bytes.size() == 1 ? " byte (" : " bytes (") + input_format_description(result.input_format) +
            (program.pieces > 1 ? ", " + std::to_string(program.pieces) + " pieces, gaps filled with $00" : "") + ")\n";
    text += "tracks: " + tracks_text(result) + "\n";
    // A raw boot track runs from where it was loaded, so the load address is shown in place of the
    // start address.
    text += "start: " + format_address(result.image_options.raw_boot_track ? program.load_address : result.start_address) + "\n";
    text += "label: " + label_text(result.facts.label) + "\n";
    text += "verified: " + verified_text(result) + "\n";
    return text;
}

std::string make_summary_json(const MakeResult& result, const std::string& output_name, DiskFileKind kind) {
    const Program& program = result.program;
    const size_t size = program.bytes.size();
    std::vector<std::string> label;
    for (const std::string& line : result.facts.label.lines) label.push_back(json_string(line));
    std::vector<std::string> findings;
    for (const MakeFinding& finding : result.findings) {
        // Any level that is neither note nor warning is written as "error".
        const char* level = finding.level == FindingLevel::note      ? "note"
                            : finding.level == FindingLevel::warning ? "warning"
                                                                     : "error";
        findings.push_back(json_object({{"level", json_string(level)},
                                        {"code", json_string(finding.code)},
                                        {"message", json_string(finding.message)}}));
    }
    // One flag drives three fields: start_address, boot ("raw" or "loader"), and loader, which is
    // null for raw.
    const bool raw = result.image_options.raw_boot_track;
    // end_address is cast to 16 bits. For example, load $F000 with size $1000 gives $FFFF. Fields
    // that depend on the boot simulation are null when it was skipped.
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

// Only a refused boot gets the verdict line, built from the boot report with the program's range
// and check attached. Any other failure returns make's stored error as it is.
std::string make_error_text(const MakeResult& result) {
    if (!result.refused_boot) return result.error;
    ReportExtras verdict;
    verdict.program_range = program_range(result.facts);
    verdict.program = &result.check;
    return boot_verdict_line(result.boot, verdict);
}

namespace {

// The boot verdict without its "Boot failed: " head, to go inside a sentence.
std::string without_verdict_head(const std::string& verdict) {
    static const std::string HEAD = "Boot failed: ";
    // Strips the head only when it is there, then lowercases an ASCII capital at the front. For
    // example, "Boot failed: Track 1 ..." becomes "track 1 ...".
    std::string text = verdict.compare(0, HEAD.size(), HEAD) == 0 ? verdict.substr(HEAD.size()) : verdict;
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace

// The checks go in order: crash first, then findings, then the boot. The finding advice is
// computed once because both the findings and boot branches prefer it as the cause. When advice
// explains a failed boot, the verdict moves into the override text beside --no-verify.
MakeRefusal make_refusal(const MakeResult& result) {
    const std::string advice = finding_advice(result.facts);
    if (result.refused_crash) {
        return {"the program crashed on the simulated machine", "see the error above",
                "--allow-errors writes it anyway"};
    }
    if (result.refused_findings) {
        // Advice states its own fix, so the fix field is left empty.
        if (!advice.empty()) return {advice, "", "--allow-errors writes it anyway"};
        return {"the disk would not boot or would not load the program intact", "see the errors above",
                "--allow-errors writes it anyway"};
    }
    const std::string verdict = without_verdict_head(make_error_text(result));
    const std::string override_text = "--no-verify writes it without booting it";
    if (!advice.empty()) return {advice, "", "the simulated boot failed (" + verdict + "); " + override_text};
    // With no advice, the verdict becomes the cause, and the fix points at booting a --no-verify
    // disk to see each track as it was read.
    return {"the disk does not boot: " + verdict,
            "check the load and start addresses; 'spindisk boot' of a disk made with --no-verify shows each track "
            "as the loader read it",
            override_text};
}
