// Checking the program, reading the screen, and writing the report.
#include "report/boot_report.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"
#include "base/units.h"
#include "disk/disk_file.h"
#include "image/geometry.h"
#include "loader/boot_loader.h"
#include "sim/machine.h"
#include "sim/screen.h"
#include "sim/session_script.h"
#include "sim/terminal.h"
#include "report/json_writer.h"

namespace {

// %.*f takes the number of decimals as an argument: fixed(2.5, 2) gives "2.50".
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Cycles are turned into seconds by report_seconds and shown with two decimals; milliseconds_text
// below shows one decimal.
std::string seconds_text(const BootReport& report, uint64_t cycles) {
    return fixed(report_seconds(report, cycles), 2) + " s";
}

std::string milliseconds_text(const BootReport& report, uint64_t cycles) {
    return fixed(report_seconds(report, cycles) * MILLISECONDS_PER_SECOND, 1) + " ms";
}

// These names become the JSON "result" value. The return after the switch covers a value outside
// the enum.
const char* outcome_name(BootOutcome outcome) {
    switch (outcome) {
        case BootOutcome::started: return "started";
        case BootOutcome::read_failure: return "read_failure";
        case BootOutcome::monitor_entry: return "monitor_entry";
        case BootOutcome::no_sector: return "no_sector";
        case BootOutcome::undocumented_opcode: return "undocumented_opcode";
        case BootOutcome::time_limit: return "time_limit";
        case BootOutcome::above_ram: return "above_ram";
        case BootOutcome::read_error: return "read_error";
        case BootOutcome::no_program: return "no_program";
        case BootOutcome::script_failed: return "script_failed";
    }
    return "time_limit";
}

const char* run_on_name(RunOnOutcome outcome) {
    switch (outcome) {
        case RunOnOutcome::not_run: return "not_run";
        case RunOnOutcome::ran: return "ran";
        case RunOnOutcome::monitor_entry: return "monitor_entry";
        case RunOnOutcome::reset: return "reset";
        case RunOnOutcome::undocumented_opcode: return "undocumented_opcode";
        case RunOnOutcome::outside_memory: return "outside_memory";
    }
    return "not_run";
}

// Loader disks are described by the loader's kind and start address; other disks by the boot
// header's page count, load address and start.
std::string boot_track_text(const BootReport& report) {
    const BootDiskFacts& facts = report.facts;
    if (facts.loader) {
        return std::string(facts.fast_loader ? "SpinLoad's fast boot loader" : "SpinLoad's loader") +
               ", start address " + format_address(facts.start_address);
    }
    return "boot code, " + count_text(facts.boot_pages, "page") + " for " + format_address(facts.boot_address) +
           ", started at " + format_address(facts.start_address);
}

// A disk too big for the machine's RAM.
std::string above_ram_text(const BootReport& report) {
    // The RAM's end comes from ram_end_for for the bench's size, set beside the range the disk
    // asked to load.
    const unsigned ram_kb = report.settings.bench.ram_kb;
    return "the disk loads " + format_address(report.above_ram_first) + "-" + format_address(report.above_ram_last) +
           ", above the RAM (" + std::to_string(ram_kb) + " KB, up to " + format_address(ram_end_for(ram_kb)) + ")";
}

// Why the boot failed, in one sentence.
std::string failure_text(const BootReport& report) {
    // Shared by most sentences: the time the run ended, and the track the head was on then.
    const std::string when = " after " + seconds_text(report, report.end_cycle);
    const std::string track = "track " + std::to_string(report.head_track);
    switch (report.outcome) {
        // A started boot has no failure sentence; both callers of this function ask only when the
        // outcome is something else.
        case BootOutcome::started:
            break;
        case BootOutcome::read_failure:
            return "read failure on " + track + ": a jump through the reset vector" + when;
        case BootOutcome::monitor_entry:
            return "monitor entry at " + format_address(report.cpu.pc) + when + ", head on " + track;
        case BootOutcome::no_sector:
            // no_sector and time_limit give the configured limit, not the time the run took.
            return "no sector found on " + track + " within " + fixed(report.settings.max_seconds, 1) + " s";
        case BootOutcome::undocumented_opcode:
            return "undocumented opcode " + format_byte(report.cpu.stop_opcode) + " at " + format_address(report.cpu.stop_address) +
                   when + ", head on " + track;
        case BootOutcome::read_error:
            return "read error on " + track + ": the loader stopped with its message on the screen" + when;
        case BootOutcome::time_limit:
            return "not started within " + fixed(report.settings.max_seconds, 1) + " s (PC at " + format_address(report.cpu.pc) +
                   ", head on " + track + ")";
        case BootOutcome::above_ram: return above_ram_text(report);
        case BootOutcome::no_program:
            // No program has two causes: an all-zero track 0, or a boot header asking for zero
            // pages.
            return std::string(report.facts.boot_track_blank ? "no program: track 0 is blank (all zeros)"
                                                             : "no program: the boot header asks for 0 pages") +
                   ", so the ROM loaded no code before its jump to " + format_address(BOOT_LOAD_ADDRESS) + when;
        case BootOutcome::script_failed: return "the script failed before the program started" + when;
    }
    return "";
}

std::string verdict_text(const BootReport& report, const ReportExtras& extras) {
    const ProgramCheck* program = extras.program;
    // Any outcome other than started is a failure, whatever the other checks would have said.
    if (report.outcome != BootOutcome::started) return "Boot failed: " + failure_text(report) + "\n";
    // The text lacks its first letter so it can follow either "S" on success or "Boot failed: s"
    // when problems follow.
    const std::string started = "tarted at " + format_address(report.facts.start_address) + " after " +
                                seconds_text(report, report.end_cycle) + " (" + std::to_string(report.end_cycle) +
                                " cycles)";
    std::vector<std::string> problems;
    if (report.bytes_lost > 0) problems.push_back(std::to_string(report.bytes_lost) + " bytes were lost to overruns");
    // Only read-back errors inside the program's range fail the run; those outside it are reported
    // as a warning by spill_warning.
    const uint64_t readback_failures = split_readback_errors(report, extras.program_range).in_program;
    if (readback_failures > 0) problems.push_back(std::to_string(readback_failures) + " bytes failed the read-back");
    // A missing or unchecked program adds no problem here.
    if (program && program->checked && !program->intact) problems.push_back("the program is not intact");
    if (problems.empty()) return "S" + started + "\n";
    std::string text = "Boot failed: s" + started + ", but ";
    for (size_t i = 0; i < problems.size(); i++) {
        // Problems are joined in English: "a", "a and b", "a, b and c".
        text += (i == 0 ? "" : i + 1 == problems.size() ? " and " : ", ") + problems[i];
    }
    return text + "\n";
}

// Read-back errors past the program's bytes: the loader stores whole pages,
// so the last one can run on past the program's end where there is no RAM.
std::string spill_warning(const BootReport& report, const ProgramRange& range) {
    // Errors outside the range come from the same split_readback_errors that verdict_text uses for
    // the inside count.
    const uint64_t outside = split_readback_errors(report, range).outside;
    if (outside == 0) return "";
    return std::to_string(outside) + " of the read-back errors lie outside the program (" +
           format_range(range.first, range.size) +
           "): the loader stores whole pages, and the program does not need those bytes";
}

// Padding never cuts text, so a value wider than its column pushes the rest of the row to the
// right.
std::string pad_left(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string pad_right(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The range of addresses the visit stored, last = start + length - 1: $0200 with 256 bytes gives
// $0200-$02FF. "-" when nothing was stored.
std::string stored_range(const TrackVisit& visit) {
    const uint32_t length = visit_chunk_length(visit);
    if (length == 0) return "-";
    return format_address(visit.run_start) + "-" + format_address(visit.run_start + length - 1);
}

// Each cell's width is chosen to line up under the header: Track 5, Pages 7, two spaces and an
// 11-character range, Bytes 7, Revolutions 13, Lost 6.
std::string visits_table(const BootReport& report) {
    std::string text = "Track  Pages  Stored       Bytes  Revolutions  Lost  Read-back errors\n";
    for (const TrackVisit& visit : report.visits) {
        std::string errors = std::to_string(visit.readback_errors);
        for (size_t i = 0; i < visit.readback_addresses.size(); i++) {
            errors += (i == 0 ? " at " : " ") + format_address(visit.readback_addresses[i]);
        }
        // More errors than kept addresses is marked with "..." after the addresses listed.
        if (visit.readback_errors > visit.readback_addresses.size()) errors += " ...";
        text += pad_left(std::to_string(visit.track), 5) + pad_left(std::to_string(visit_pages(visit)), 7) + "  " +
                pad_right(stored_range(visit), 11) + pad_left(std::to_string(visit_chunk_length(visit)), 7) +
                pad_left(std::to_string(visit.index_pulses), 13) + pad_left(std::to_string(visit.bytes_lost), 6) +
                "  " + errors + "\n";
    }
    return text;
}

std::string registers_text(const Cpu6502& cpu) {
    return "A=" + format_byte(cpu.a) + " X=" + format_byte(cpu.x) + " Y=" + format_byte(cpu.y) + " S=" + format_byte(cpu.s) + " P=" + format_byte(cpu.p) +
           " PC=" + format_address(cpu.pc);
}

std::string program_text(const ProgramCheck& check) {
    // Without a check there is no range to show, so one line says why.
    if (!check.checked) return "Program: not checked, the boot did not start it\n";
    const std::string range = format_address(check.load_address) + "-" +
                              format_address(static_cast<unsigned>(check.load_address + check.size - 1)) + " (" +
                              std::to_string(check.size) + " bytes)";
    std::string text;
    if (check.intact) {
        text = "Program: intact at " + range + "\n";
    } else {
        text = "Program: differs from the file at " + range + ": first at " + format_address(check.first_difference) +
               " (file " + format_byte(check.expected) + ", memory " + format_byte(check.found) + "), " +
               std::to_string(check.differences) + " bytes in all\n";
    }
    // The finish-patch note is added whether the program is intact or not.
    if (check.covers_finish_patch) {
        text += "  " + format_address(LOADER_FINISH_PATCH_START) + "-" + format_address(LOADER_FINISH_PATCH_END) +
                " were overwritten by the loader's finish, as it always does\n";
    }
    return text;
}

std::string run_on_text(const BootReport& report) {
    const std::string after = milliseconds_text(report, report.run_on_cycles);
    const Cpu6502& cpu = report.cpu_after_run_on;
    // not_run prints nothing. Both crash outcomes share one block: the crash sentence, then one
    // line for each cause.
    switch (report.run_on) {
        case RunOnOutcome::not_run: return "";
        case RunOnOutcome::ran: return "Ran on for " + after + "\n";
        case RunOnOutcome::monitor_entry: return "The program went to the monitor at " + format_address(cpu.pc) + " after " + after + "\n";
        case RunOnOutcome::reset: return "The program jumped through the reset vector after " + after + "\n";
        case RunOnOutcome::undocumented_opcode:
        case RunOnOutcome::outside_memory: {
            std::string text = "Crashed: " + program_crash_text(report) + "\n";
            for (const std::string& cause : crash_causes(report)) text += "Cause: " + cause + "\n";
            return text;
        }
    }
    return "";
}

std::string dropped_text(const std::vector<size_t>& dropped) {
    std::string text;
    // The vector is indexed by track number; tracks with nothing dropped are skipped.
    for (size_t track = 0; track < dropped.size(); track++) {
        if (dropped[track] == 0) continue;
        text += "Note: track " + std::to_string(track) + " has " + std::to_string(dropped[track]) +
                " non-zero bytes that do not fit in one revolution; they are not on the disk\n";
    }
    return text;
}

std::string json_registers(const Cpu6502& cpu) {
    // JSON registers are plain decimal numbers, unlike the hex in the text report.
    return "{\"a\":" + std::to_string(cpu.a) + ",\"x\":" + std::to_string(cpu.x) + ",\"y\":" + std::to_string(cpu.y) +
           ",\"s\":" + std::to_string(cpu.s) + ",\"p\":" + std::to_string(cpu.p) + ",\"pc\":" + std::to_string(cpu.pc) +
           "}";
}

std::string json_visit(const TrackVisit& visit) {
    std::string addresses = "[";
    for (size_t i = 0; i < visit.readback_addresses.size(); i++) {
        addresses += (i == 0 ? "" : ",") + std::to_string(visit.readback_addresses[i]);
    }
    addresses += "]";
    const uint32_t length = visit_chunk_length(visit);
    std::string text = "{\"track\":" + std::to_string(visit.track) + ",\"pages\":" + std::to_string(visit_pages(visit)) +
                       ",\"bytes\":" + std::to_string(length);
    // First and last addresses appear only when the visit stored bytes, in the same way
    // stored_range shows "-".
    if (length > 0) {
        text += ",\"first_address\":" + std::to_string(visit.run_start) + ",\"last_address\":" +
                std::to_string(static_cast<uint16_t>(visit.run_start + length - 1));
    }
    return text + ",\"bytes_read\":" + std::to_string(visit.bytes_read) + ",\"revolutions\":" +
           std::to_string(visit.index_pulses) + ",\"bytes_lost\":" + std::to_string(visit.bytes_lost) +
           ",\"read_back_errors\":" + std::to_string(visit.readback_errors) + ",\"read_back_addresses\":" + addresses +
           "}";
}

std::string json_program(const ProgramCheck& check) {
    // Fields past "checked" appear only for a checked program, and expected/found only when it
    // differs.
    std::string text = "{\"checked\":" + json_bool(check.checked);
    if (check.checked) {
        text += ",\"intact\":" + json_bool(check.intact) + ",\"load_address\":" + std::to_string(check.load_address) +
                ",\"size\":" + std::to_string(check.size) + ",\"differences\":" + std::to_string(check.differences);
        if (!check.intact) {
            text += ",\"first_difference\":" + std::to_string(check.first_difference) + ",\"expected\":" +
                    std::to_string(check.expected) + ",\"found\":" + std::to_string(check.found);
        }
        text += ",\"finish_patch_overwritten\":" + json_bool(check.covers_finish_patch);
    }
    return text + "}";
}

// The test bench's part of the report: the machine's memory, the keys, the
// --until texts and the screen.
std::string memory_text(const BootReport& report) {
    const TestBench& bench = report.settings.bench;
    std::string text = "Memory: " + std::to_string(bench.ram_kb) + " KB RAM, ";
    // Without ROM images the bench uses its own boot ROM.
    if (bench.roms.empty()) return text + "our boot ROM\n";
    std::vector<const RomImage*> roms;
    for (const RomImage& rom : bench.roms) roms.push_back(&rom);
    // Pointers are sorted, not the ROMs, so the bench's own order is left as it was.
    std::sort(roms.begin(), roms.end(), [](const RomImage* a, const RomImage* b) { return a->start < b->start; });
    for (size_t i = 0; i < roms.size(); i++) text += (i == 0 ? "ROM " : ", ROM ") + roms[i]->label + " at " + rom_range_text(*roms[i]);
    return text + "\n";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string keys_text(const BootReport& report) {
    const std::vector<KeyStroke>& keys = report.settings.bench.keys;
    if (keys.empty()) return "";
    // Keys typed is the number of recorded key times, so the untyped rest starts at that index.
    const size_t typed = report.key_cycles.size();
    std::string text = "Keys: typed " + std::to_string(typed) + " of " + std::to_string(keys.size());
    if (typed > 0) {
        text += ", " + quoted(typed_text(keys, typed)) + ", the first at " +
                seconds_text(report, report.key_cycles.front());
    }
    if (typed < keys.size()) {
        // The difference type cast keeps the iterator arithmetic free of sign conversions.
        const std::vector<KeyStroke> rest(keys.begin() + static_cast<std::ptrdiff_t>(typed), keys.end());
        text += "; the run ended before " + quoted(typed_text(rest, rest.size()));
    }
    return text + "\n";
}

std::string until_text(const BootReport& report) {
    std::string text;
    // The run's end cycle is where the program started, so each "after the start" time is measured
    // from it.
    const uint64_t start = report.end_cycle;
    for (const UntilResult& until : report.until) {
        text += "Until: " + quoted(until.text);
        if (until.appeared) {
            text += " appeared after " + seconds_text(report, until.cycle) + ", " +
                    milliseconds_text(report, until.cycle - start) + " after the start\n";
        } else if (report.outcome != BootOutcome::started) {
            text += " did not appear: the program did not start\n";
        } else {
            text += " did not appear within " + milliseconds_text(report, report.run_on_cycles) + " after the start\n";
        }
    }
    return text;
}

// "wait \"A>\" 5000", "type \"DIR\\r\"", "pause 100", "screen": the step as the script has it.
std::string step_text(const ScriptStep& step) {
    std::string text = script_step_name(step.kind);
    if (step.kind != ScriptStepKind::pause && step.kind != ScriptStepKind::screen) text += " " + quoted(step.text);
    // Whole milliseconds print without decimals ("5000"); others get one ("2.5"). The round trip
    // through long long tests for a whole number.
    if (step.has_ms) text += " " + fixed(step.ms, step.ms == static_cast<double>(static_cast<long long>(step.ms)) ? 0 : 1);
    return text;
}

const char* step_status_name(StepStatus status) {
    switch (status) {
        case StepStatus::not_reached: return "not_reached";
        case StepStatus::done: return "done";
        case StepStatus::failed: return "failed";
        case StepStatus::unfinished: return "unfinished";
    }
    return "not_reached";
}

std::vector<std::string> step_screen_rows(const BootReport&, const StepResult& result, bool whole) {
    // whole picks the capture of all video memory over the monitor's window; the report is not
    // used.
    return whole ? result.whole : result.window;
}

// Why a step failed, and the screen then.
std::string step_failure_text(const BootReport& report, const ScriptStep& step, const StepResult& result) {
    // Unfinished means the run ended during the step. Failed wait steps also say how long they
    // waited; other kinds name only the moment.
    if (result.status == StepStatus::unfinished) {
        return "unfinished: the run ended after " + seconds_text(report, result.end_cycle) + "; the screen held:";
    }
    if (step.kind == ScriptStepKind::wait) {
        return "failed: not on the screen within " + milliseconds_text(report, result.end_cycle - result.start_cycle) +
               ", at " + seconds_text(report, result.end_cycle) + "; the screen held:";
    }
    return "failed: not on the screen at " + seconds_text(report, result.end_cycle) + ", which held:";
}

std::string script_text(const BootReport& report, const ReportExtras& extras) {
    const std::vector<ScriptStep>& steps = report.settings.bench.script;
    if (steps.empty()) return "";
    size_t done = 0;
    // Only steps with the status done count; failed, unfinished and unreached ones do not.
    for (const StepResult& result : report.script) done += result.status == StepStatus::done;
    std::string text = "Script: " + std::to_string(done) + " of " + std::to_string(steps.size()) + " steps done\n";
    // Bounded by both lists, in case the run recorded fewer results than the script has steps.
    for (size_t i = 0; i < steps.size() && i < report.script.size(); i++) {
        const StepResult& result = report.script[i];
        text += "  line " + std::to_string(steps[i].line) + ": " + step_text(steps[i]) + ": ";
        switch (result.status) {
            case StepStatus::not_reached: text += "not reached\n"; break;
            case StepStatus::done:
                // Screen steps print their capture, framed; other done steps print only when they
                // finished.
                text += steps[i].kind == ScriptStepKind::screen ? "at " + seconds_text(report, result.end_cycle) + ":\n"
                                                                 : "done after " + seconds_text(report, result.end_cycle) + "\n";
                if (steps[i].kind == ScriptStepKind::screen) {
                    text += framed_screen(step_screen_rows(report, result, extras.screen_all));
                }
                break;
            case StepStatus::failed:
            case StepStatus::unfinished:
                text += step_failure_text(report, steps[i], result) + "\n";
                text += framed_screen(step_screen_rows(report, result, extras.screen_all));
                break;
        }
    }
    return text;
}

std::string json_script(const BootReport& report, const ReportExtras& extras) {
    const std::vector<ScriptStep>& steps = report.settings.bench.script;
    std::string text = ",\"script\":[";
    for (size_t i = 0; i < steps.size() && i < report.script.size(); i++) {
        const ScriptStep& step = steps[i];
        const StepResult& result = report.script[i];
        text += std::string(i == 0 ? "" : ",") + "{\"line\":" + std::to_string(step.line) + ",\"step\":" +
                json_string(script_step_name(step.kind));
        if (step.kind != ScriptStepKind::pause && step.kind != ScriptStepKind::screen) text += ",\"text\":" + json_string(step.text);
        // JSON gives milliseconds with three decimals, unlike the text form's zero or one.
        if (step.has_ms) text += ",\"ms\":" + fixed(step.ms, 3);
        text += ",\"result\":" + json_string(step_status_name(result.status));
        // A step not reached has no times.
        if (result.status != StepStatus::not_reached) {
            text += ",\"start_seconds\":" + fixed(report_seconds(report, result.start_cycle), 6) +
                    ",\"seconds\":" + fixed(report_seconds(report, result.end_cycle), 6);
        }
        // A screen array appears when either capture exists, and screen_all picks which one.
        if (!result.window.empty() || !result.whole.empty()) {
            text += ",\"screen\":[";
            const std::vector<std::string> rows = step_screen_rows(report, result, extras.screen_all);
            for (size_t r = 0; r < rows.size(); r++) text += (r == 0 ? "" : ",") + json_string(rows[r]);
            text += "]";
        }
        text += "}";
    }
    return text + "]";
}

std::string json_bench(const BootReport& report, const ReportExtras& extras) {
    const TestBench& bench = report.settings.bench;
    // own_rom is true when ROM images were given, not when the bench's boot ROM is used.
    std::string text = ",\"machine\":" + json_string(bench.machine.name) + ",\"ram_kb\":" + std::to_string(bench.ram_kb) +
                       ",\"own_rom\":" + json_bool(!bench.roms.empty());
    if (!bench.roms.empty()) {
        text += ",\"roms\":[";
        for (size_t i = 0; i < bench.roms.size(); i++) {
            const RomImage& rom = bench.roms[i];
            // A ROM's end is its start plus its size minus one.
            text += std::string(i == 0 ? "" : ",") + "{\"file\":" + json_string(rom.name) + ",\"start\":" +
                    std::to_string(rom.start) + ",\"end\":" + std::to_string(rom.start + rom.bytes.size() - 1) + "}";
        }
        text += "]";
    }
    if (!bench.keys.empty()) {
        // "given" is every key, "typed" only as many as have a key time. seconds and seen_seconds
        // come from separate lists and can differ in length.
        text += ",\"keys\":{\"given\":" + json_string(typed_text(bench.keys, bench.keys.size())) +
                ",\"typed\":" + json_string(typed_text(bench.keys, report.key_cycles.size())) + ",\"seconds\":[";
        for (size_t i = 0; i < report.key_cycles.size(); i++) {
            text += (i == 0 ? "" : ",") + fixed(report_seconds(report, report.key_cycles[i]), 6);
        }
        text += "],\"seen_seconds\":[";
        for (size_t i = 0; i < report.key_seen_cycles.size(); i++) {
            text += (i == 0 ? "" : ",") + fixed(report_seconds(report, report.key_seen_cycles[i]), 6);
        }
        text += "]}";
    }
    if (!report.until.empty()) {
        text += ",\"until\":[";
        for (size_t i = 0; i < report.until.size(); i++) {
            const UntilResult& until = report.until[i];
            text += std::string(i == 0 ? "" : ",") + "{\"text\":" + json_string(until.text) +
                    ",\"appeared\":" + json_bool(until.appeared);
            if (until.appeared) text += ",\"seconds\":" + fixed(report_seconds(report, until.cycle), 6);
            text += "}";
        }
        text += "]";
    }
    if (!bench.script.empty()) text += json_script(report, extras);
    // The final screen is written when either the screen or the bench option is set.
    if (extras.screen || extras.bench) {
        text += ",\"screen\":[";
        const std::vector<std::string> rows = report_screen_rows(report, extras.screen_all);
        for (size_t i = 0; i < rows.size(); i++) text += (i == 0 ? "" : ",") + json_string(rows[i]);
        text += "]";
    }
    return text;
}

// "the drive's 200.0 ms per revolution", "213.0 ms per revolution from the HFE file's track length".
std::string revolution_text(double revolution_ms, RevolutionSource source) {
    const std::string figure = fixed(revolution_ms, 1) + " ms per revolution";
    // Only two sources exist, so anything other than the drive is named as the HFE track length.
    return source == RevolutionSource::drive ? "the drive's " + figure : figure + " from the HFE file's track length";
}

const char* revolution_source_name(RevolutionSource source) {
    return source == RevolutionSource::drive ? "drive" : "hfe_track_length";
}

// "5, 12", or "none".
std::string track_list_text(const std::vector<int>& tracks) {
    if (tracks.empty()) return "none";
    std::string text;
    for (size_t i = 0; i < tracks.size(); i++) text += (i == 0 ? "" : ", ") + std::to_string(tracks[i]);
    return text;
}

// What the program wrote to the disk, and where the disk went: nothing when
// it wrote nothing and was not saved.
std::string tracks_written_text(const BootReport& report, const ReportExtras& extras) {
    // Nothing is written when no track was written and no disk was saved.
    if (report.tracks_written.empty() && extras.saved_disk.empty()) return "";
    std::string text = "Tracks written: " + track_list_text(report.tracks_written);
    // A saved disk ends the line with its name; otherwise the line notes the disk file was left as
    // it was.
    if (!extras.saved_disk.empty()) return text + "; the disk as the run left it saved to " + quoted_name(extras.saved_disk) + "\n";
    return text + " (the disk file is unchanged: --save-disk OUT keeps the disk as it is now)\n";
}

// The bits in one revolution over the bit rate, in milliseconds: 50000 bits at 250000 bit/s give
// 200 ms. A zero bit rate is divided as 1.
double revolution_milliseconds(const BootReport& report) {
    return static_cast<double>(report.revolution_bits) * MILLISECONDS_PER_SECOND /
           static_cast<double>(report.bit_rate ? report.bit_rate : 1);
}

}  // namespace

// A run passes only when the boot succeeded, the program (if given) is intact, nothing crashed,
// every --until text appeared and every script step finished.
bool run_passed(const BootReport& report, const ReportExtras& extras) {
    return boot_succeeded(report, extras.program_range) && (!extras.program || extras.program->intact) &&
           !program_crashed(report) && until_all_appeared(report) && script_all_done(report);
}


std::vector<std::string> report_screen_rows(const BootReport& report, bool whole) {
    // Serial machines show the terminal's lines, so whole has no effect for them.
    if (machine_is_serial(report.settings.bench.machine)) return report.terminal;
    return screen_rows(report.video, report.settings.bench.machine.video, whole);
}

std::string framed_screen(const std::vector<std::string>& rows) {
    // The frame takes its width from the first row; no rows give an empty frame, "++" twice.
    const size_t width = rows.empty() ? 0 : rows.front().size();
    const std::string edge = "+" + std::string(width, '-') + "+\n";
    std::string text = edge;
    for (const std::string& row : rows) text += "|" + row + "|\n";
    return text + edge;
}

std::string boot_verdict_line(const BootReport& report, const ReportExtras& extras) {
    std::string line = verdict_text(report, extras);
    // The verdict without its newline, for a caller that places the line itself.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// The text report follows a fixed order: verdict, disk, machine, memory, track visits, registers,
// warnings, program, run-on, bench results, writes, then the screen.
std::string boot_report_text(const BootReport& report, const ReportExtras& extras) {
    std::string text = verdict_text(report, extras);
    const double revolution_ms = revolution_milliseconds(report);
    text += "Disk: " + std::string(geometry_for(report.format).name) + ", " + boot_track_text(report) + "\n";
    text += "Machine: " + std::string(report.settings.bench.machine.name) + ", CPU " +
            std::to_string(report.settings.cpu_hz) + " Hz, " + std::to_string(report.bit_rate) + " bit/s, " +
            revolution_text(revolution_ms, extras.revolution_source) + ", index pulse " +
            fixed(report.settings.index_us / MILLISECONDS_PER_SECOND, 2) + " ms\n";
    text += memory_text(report);
    // The loader's start time applies only to loader disks whose boot track was reached.
    if (report.facts.loader && report.boot_track_started) {
        text += "Loader started at " + format_address(BOOT_TRACK_ADDRESS) + " after " +
                seconds_text(report, report.boot_track_cycle) + "\n";
    }
    if (!report.visits.empty()) text += visits_table(report);
    // For a boot that never started, the registers are those at the moment the run stopped.
    text += std::string(report.outcome == BootOutcome::started ? "Registers at the start: " : "Registers then: ") +
            registers_text(report.cpu) + "\n";
    if (report.bytes_lost > 0) {
        text += "Overruns: " + std::to_string(report.bytes_lost) +
                " bytes came before the CPU had taken the one before; the CPU is too slow for this disk\n";
    }
    // The fast loader does not read its bytes back, so the note differs by loader kind.
    if (report.readback_errors > 0) {
        text += "Read-back errors: " + std::to_string(report.readback_errors) +
                " bytes were stored where there is no RAM" +
                (report.facts.fast_loader ? " (the fast loader does not read them back)\n"
                                          : " (the loader shows X and the address on the screen)\n");
    }
    const std::string spill = spill_warning(report, extras.program_range);
    if (!spill.empty()) text += "Warning: " + spill + "\n";
    text += dropped_text(extras.nonzero_bytes_dropped);
    if (extras.program) text += program_text(*extras.program);
    text += run_on_text(report);
    text += keys_text(report) + script_text(report, extras) + until_text(report);
    text += tracks_written_text(report, extras);
    if (extras.screen) {
        const VideoLayout& video = report.settings.bench.machine.video;
        // The heading names what is shown: the serial terminal, all video memory, or the monitor's
        // window with its size and start.
        text += machine_is_serial(report.settings.bench.machine)
                    ? "Screen, the terminal's " + std::to_string(TERMINAL_COLUMNS) + " x " + std::to_string(TERMINAL_ROWS) + ":\n"
                : extras.screen_all ? "Screen, all of the video memory:\n"
                                  : "Screen, the " + std::to_string(video.window_columns) + " x " +
                                        std::to_string(video.window_rows) + " a monitor shows from " +
                                        format_address(video.window_start) + ":\n";
        text += framed_screen(report_screen_rows(report, extras.screen_all));
    }
    return text;
}

std::string boot_report_json(const BootReport& report, const ReportExtras& extras) {
    // The version pair comes first; "ok" uses the same run_passed test as the process's overall
    // result.
    std::string text = "{" + json_string(JSON_VERSION_NAME) + ":" + json_number(JSON_VERSION) +
                       ",\"result\":" + json_string(outcome_name(report.outcome)) +
                       ",\"ok\":" + json_bool(run_passed(report, extras));
    text += ",\"format\":" + json_string(geometry_for(report.format).name);
    // Three boot-track kinds: boot code, or SpinLoad's loader, fast or not.
    text += ",\"boot_track\":" + json_string(!report.facts.loader     ? "boot_code"
                                         : report.facts.fast_loader ? "fast_loader"
                                                                    : "loader");
    text += ",\"start_address\":" + std::to_string(report.facts.start_address);
    text += ",\"cpu_hz\":" + std::to_string(report.settings.cpu_hz) + ",\"bit_rate\":" + std::to_string(report.bit_rate);
    text += ",\"revolution_ms\":" + fixed(revolution_milliseconds(report), 3) + ",\"revolution_source\":" +
            json_string(revolution_source_name(extras.revolution_source));
    text += ",\"cycles\":" + std::to_string(report.end_cycle) + ",\"seconds\":" +
            fixed(report_seconds(report, report.end_cycle), 6);
    if (report.boot_track_started) text += ",\"boot_track_seconds\":" + fixed(report_seconds(report, report.boot_track_cycle), 6);
    // A failure sentence only when the boot did not start.
    if (report.outcome != BootOutcome::started) text += ",\"failure\":" + json_string(failure_text(report));
    text += ",\"head_track\":" + std::to_string(report.head_track);
    if (report.outcome == BootOutcome::undocumented_opcode) {
        text += ",\"opcode\":" + std::to_string(report.cpu.stop_opcode) + ",\"opcode_address\":" +
                std::to_string(report.cpu.stop_address);
    }
    text += ",\"registers\":" + json_registers(report.cpu);
    const std::string spill = spill_warning(report, extras.program_range);
    text += ",\"bytes_lost\":" + std::to_string(report.bytes_lost) + ",\"read_back_errors\":" +
            std::to_string(report.readback_errors) + ",\"read_back_errors_outside_program\":" +
            std::to_string(split_readback_errors(report, extras.program_range).outside);
    // Strings are quoted by json_string before json_array gets them; the written tracks below go
    // in as bare numbers.
    text += ",\"warnings\":" + json_array(spill.empty() ? std::vector<std::string>{} : std::vector<std::string>{json_string(spill)});
    text += ",\"tracks\":[";
    for (size_t i = 0; i < report.visits.size(); i++) text += (i == 0 ? "" : ",") + json_visit(report.visits[i]);
    text += "]";
    std::vector<std::string> written;
    for (int track : report.tracks_written) written.push_back(std::to_string(track));
    text += ",\"tracks_written\":" + json_array(written);
    if (!extras.saved_disk.empty()) text += ",\"saved_disk\":" + json_string(extras.saved_disk);
    if (extras.program) text += ",\"program\":" + json_program(*extras.program);
    // run_on appears only when the program ran on; crash details only when it crashed.
    if (report.run_on != RunOnOutcome::not_run) {
        text += ",\"run_on\":{\"result\":" + json_string(run_on_name(report.run_on)) +
                ",\"crashed\":" + json_bool(program_crashed(report)) + ",\"milliseconds\":" +
                fixed(report_seconds(report, report.run_on_cycles) * MILLISECONDS_PER_SECOND, 3) + ",\"registers\":" +
                json_registers(report.cpu_after_run_on);
        if (program_crashed(report)) {
            text += ",\"address\":" + std::to_string(crash_address(report));
            if (report.run_on == RunOnOutcome::undocumented_opcode) {
                text += ",\"opcode\":" + std::to_string(report.cpu_after_run_on.stop_opcode);
            }
            std::vector<std::string> causes;
            for (const std::string& cause : crash_causes(report)) causes.push_back(json_string(cause));
            text += ",\"crash\":" + json_string(program_crash_text(report)) + ",\"causes\":" + json_array(causes);
        }
        text += "}";
    }
    // json_bench's fields each begin with a comma, so they follow the last field here directly.
    text += json_bench(report, extras);
    return text + "}\n";
}
