// Checking the started program against its file, and the boot's verdict.
#include "disk/boot_verdict.h"

#include <algorithm>
#include <cstdio>

#include "base/units.h"
#include "loader/boot_loader.h"

namespace {

// The C1P monitor ROM's documented entries, which programs for the machine
// call (cc65's osic1p library among them); our boot ROM has none of them
// but the reset ($FF00) and the monitor ($FE00), which end a run instead.
struct MonitorEntry {
    uint16_t address;
    const char* what;
};
// crash_causes compares the crash address against each entry; each match adds one sentence.
constexpr MonitorEntry C1P_MONITOR_ENTRIES[] = {
    {0xFD00, "the C1P monitor's keyboard routine"},
    {0xFE00, "the C1P monitor's entry"},
    {0xFF00, "the C1P's reset entry"},
    {0xFFEB, "the C1P monitor's input vector"},
    {0xFFEE, "the C1P monitor's output vector"},
    {0xFFF1, "the C1P monitor's control-C check"},
};

// Why a crash almost always means the program is running data.
const char UNDOCUMENTED_OPCODES_WHY[] =
    "the simulator does not execute undocumented opcodes (the twelve JAM opcodes lock a real 6502 up, the others "
    "do things no program for these machines relies on; only $EB, a second SBC #, runs), so the program is almost "
    "certainly running data";

// The devices' part of the map: the disk controller, video and keyboard.
constexpr uint16_t IO_AREA_FIRST = 0xC000;
// Inclusive at both ends: $C000 through $DFFF.
constexpr uint16_t IO_AREA_LAST = 0xDFFF;

// Names where a fetch outside memory fell: the I/O area for $C000..$DFFF, and any other address as
// unmapped.
std::string outside_memory_where(uint16_t address) {
    if (address >= IO_AREA_FIRST && address <= IO_AREA_LAST) return "in the I/O area";
    return "where the machine has neither RAM nor ROM";
}

// Inclusive at both ends; check_program_at skips these bytes when the disk has a loader.
bool in_finish_patch(uint16_t address) {
    return address >= LOADER_FINISH_PATCH_START && address <= LOADER_FINISH_PATCH_END;
}

// Whether the address holds one of the program's bytes; a program of 64 KB
// or more, or an unknown one, holds them all.
bool in_program(const ProgramRange& program, uint16_t address) {
    if (!program.known || program.size >= ADDRESS_SPACE) return true;
    // The subtraction wraps in 16 bits, so a program that crosses $FFFF still matches: first
    // $FF00, size $200 and address $0010 give offset $110, which is inside.
    const auto offset = static_cast<uint16_t>(address - program.first);
    return offset < program.size;
}

}  // namespace

ProgramCheck check_program(const BootReport& report, const std::vector<uint8_t>& program) {
    // Without a load address nothing is compared: checked stays false and only the size is filled
    // in.
    if (!report.facts.has_load_address) {
        ProgramCheck check;
        check.load_address = report.facts.load_address;
        check.size = program.size();
        return check;
    }
    return check_program_at(report, report.facts.load_address, program);
}

ProgramCheck check_program_at(const BootReport& report, uint16_t load_address, const std::vector<uint8_t>& program) {
    ProgramCheck check;
    check.load_address = load_address;
    check.size = program.size();
    // Memory is compared only after a started boot with a full 64 KB snapshot; otherwise checked
    // stays false.
    if (report.outcome != BootOutcome::started || report.memory.size() != ADDRESS_SPACE) return check;
    check.checked = true;
    // Past 64 KB the program wraps and its later bytes are the ones left in memory.
    const size_t first = program.size() > ADDRESS_SPACE ? program.size() - ADDRESS_SPACE : 0;
    for (size_t i = first; i < program.size(); i++) {
        // Wraps past $FFFF, as the load did.
        const auto address = static_cast<uint16_t>(check.load_address + i);
        const uint8_t found = report.memory[address];
        // Bytes under the loader's finish patch are neither compared nor counted as differences.
        if (report.facts.loader && in_finish_patch(address)) {
            check.covers_finish_patch = true;
            continue;
        }
        if (found == program[i]) continue;
        // Only the first difference is kept with its bytes; later ones only add to the count.
        if (check.differences == 0) {
            check.first_difference = address;
            check.expected = program[i];
            check.found = found;
        }
        check.differences++;
    }
    check.intact = check.differences == 0;
    return check;
}

// Any other mode, or a loader image with an empty program, leaves the range unknown, and then
// every address counts as the program's.
ProgramRange program_range(const ImageFacts& facts) {
    ProgramRange range;
    if (facts.boot.mode == BootMode::loader && facts.program.size > 0) {
        range = {true, facts.program.load_address, facts.program.size};
    } else if (facts.boot.mode == BootMode::raw_boot_track) {
        range = {true, facts.boot.load_address, facts.boot.code_size};
    }
    return range;
}

ReadbackErrors split_readback_errors(const BootReport& report, const ProgramRange& program) {
    ReadbackErrors errors;
    for (const TrackVisit& visit : report.visits) {
        for (const AddressRun& run : visit.readback_runs) {
            for (uint32_t i = 0; i < run.length; i++) {
                // Each address of a run is counted on its own, so a run of 16 outside the program
                // adds 16.
                if (!in_program(program, static_cast<uint16_t>(run.first + i))) errors.outside++;
            }
        }
    }
    // The outside count can exceed the report's total; min keeps the unsigned subtraction from
    // wrapping, so in_program is then zero.
    errors.in_program = report.readback_errors - std::min(errors.outside, report.readback_errors);
    return errors;
}

// With the default empty range, every read-back error counts against the boot.
bool boot_succeeded(const BootReport& report, const ProgramRange& program) {
    return report.outcome == BootOutcome::started && report.bytes_lost == 0 &&
           split_readback_errors(report, program).in_program == 0;
}

void judge_program_above_ram(BootReport& report, const ProgramRange& program) {
    // Only a started boot that stored above RAM is judged.
    if (report.outcome != BootOutcome::started || !report.stored_above_ram) return;
    uint32_t first = report.above_ram_first, last = report.above_ram_last;
    // For a known range under 64 KB, the above-RAM span is cut to the program's bytes: span
    // $A000-$BFFF and a program at $0300 of size $A000 (last $A2FF) give $A000-$A2FF.
    if (program.known && program.size < ADDRESS_SPACE) {
        const uint64_t program_last = static_cast<uint64_t>(program.first) + program.size - 1;
        first = std::max<uint32_t>(first, program.first);
        last = static_cast<uint32_t>(std::min<uint64_t>(last, program_last));
        // Every store above RAM fell outside the program, so the outcome stays started.
        if (first > last) return;
    }
    report.outcome = BootOutcome::above_ram;
    report.above_ram_first = static_cast<uint16_t>(first);
    report.above_ram_last = static_cast<uint16_t>(last);
}

bool program_crashed(const BootReport& report) { return run_on_crashed(report.run_on); }

uint16_t crash_address(const BootReport& report) {
    const Cpu6502& cpu = report.cpu_after_run_on;
    // For an undocumented opcode the CPU's recorded stop address is used; for any other crash, the
    // PC.
    return report.run_on == RunOnOutcome::undocumented_opcode ? cpu.stop_address : cpu.pc;
}

std::vector<std::string> crash_causes(const BootReport& report) {
    std::vector<std::string> causes;
    // Causes are offered only for a crash while the bench settings name no ROM.
    if (!program_crashed(report) || !report.settings.bench.roms.empty()) return causes;
    const uint16_t address = crash_address(report);
    for (const MonitorEntry& entry : C1P_MONITOR_ENTRIES) {
        if (entry.address != address) continue;
        causes.push_back(format_address(address) + " is " + entry.what +
                         ", which our boot ROM does not have: boot with the machine's own ROM (--rom)");
    }
    return causes;
}

std::string program_crash_text(const BootReport& report) {
    char ms[48];
    // The run-on's cycles become seconds through report_seconds, then milliseconds shown to one
    // decimal.
    std::snprintf(ms, sizeof ms, " after %.1f ms", report_seconds(report, report.run_on_cycles) * MILLISECONDS_PER_SECOND);
    const std::string after = ms;
    const uint16_t address = crash_address(report);
    if (report.run_on == RunOnOutcome::undocumented_opcode) {
        return "the program met undocumented opcode " + format_byte(report.cpu_after_run_on.stop_opcode) + " at " +
               format_address(address) + after + "; " + UNDOCUMENTED_OPCODES_WHY;
    }
    // Every other outcome is worded as a fetch from outside memory.
    return "the program fetched an instruction from " + format_address(address) + after + ", " +
           outside_memory_where(address) + ": no program runs there, so it is almost certainly running data";
}
