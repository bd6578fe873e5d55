// Running a boot: the CPU loop, the watch on the addresses that mark the
// boot's progress, and the report.
#include "sim/boot_run.h"

#include <algorithm>
#include <memory>

#include "base/units.h"
#include "sim/boot_rom.h"
#include "sim/machine.h"
#include "sim/screen.h"

namespace {

// Flags per address, kept as the CPU's breakpoints (cpu6502.h): a run tests
// one byte per page per instruction and looks the address up only on the
// few pages that hold a watched one.
constexpr uint8_t WATCH_BOOT_TRACK = 0x01;
constexpr uint8_t WATCH_FINAL_JUMP = 0x02;
constexpr uint8_t WATCH_START = 0x04;
constexpr uint8_t WATCH_RESET = 0x08;
constexpr uint8_t WATCH_MONITOR = 0x10;
constexpr uint8_t WATCH_ERROR_STOP = 0x20;
constexpr uint8_t WATCH_OUTSIDE = 0x40;  // neither RAM nor ROM: no program's code

struct FormatDrive {
    DiskFormat format;
    double index_us;
};

// The index pulse: a fair model within the drives' datasheet ranges.
constexpr FormatDrive FORMAT_DRIVES[] = {
    {DiskFormat::mini, 5500.0},
    {DiskFormat::full, 3000.0},
};
constexpr double DEFAULT_MAX_SECONDS = 30.0;
constexpr double CYCLE_COUNT_CEILING = 1.8e19;  // just below 2^64

enum class Phase { rom, boot_track, finishing, started };

uint64_t cycles_for(double seconds, uint64_t cpu_hz) {
    const double cycles = seconds * static_cast<double>(cpu_hz);
    if (!(cycles > 0)) return 0;
    if (cycles >= CYCLE_COUNT_CEILING) return UINT64_MAX;
    return static_cast<uint64_t>(cycles);
}

using WatchTable = CpuBreakpoints;

std::unique_ptr<WatchTable> empty_watch() { return std::make_unique<WatchTable>(); }

// Runs until the cycle limit, an undocumented opcode, or an address the
// watch table marks; true when it stopped at a watched address.
bool run_to_watch(Machine& m, const WatchTable& watch, uint64_t limit) {
    return cpu_run(m.cpu, m, limit, watch);
}

void record_end(BootReport& report, Machine& m) {
    machine_finish_visits(m);
    report.end_cycle = m.cpu.cycles;
    report.cpu = m.cpu;
    report.head_track = m.drive.track;
    report.visits.clear();
    report.bytes_lost = report.readback_errors = 0;
    for (const TrackVisit& visit : m.watch.visits) {
        report.bytes_lost += visit.bytes_lost;
        report.readback_errors += visit.readback_errors;
        if (visit.bytes_read > 0) report.visits.push_back(visit);
    }
    report.memory.assign(m.memory.begin(), m.memory.end());
}

BootOutcome outcome_at_limit(const Machine& m) {
    const TrackVisit& visit = m.watch.visits.back();
    if (drive_head_loaded(m.drive) && visit.bytes_stored == 0) return BootOutcome::no_sector;
    return BootOutcome::time_limit;
}

// Our ROM's reset and monitor entries mark a failure; a ROM of the user's
// own has its own code there.
void watch_rom_entries(WatchTable& watch, const BootSettings& settings) {
    if (!settings.bench.roms.empty()) return;
    cpu_break_at(watch, ROM_RESET_ENTRY, WATCH_RESET);
    cpu_break_at(watch, ROM_MONITOR_ENTRY, WATCH_MONITOR);
    cpu_break_at(watch, ROM_MONITOR_WARM_ENTRY, WATCH_MONITOR);
}

// Where the disk's chunks ran past a smaller machine's RAM. A boot that
// then does not start fails for that reason, whatever the CPU did next;
// whether a started program is whole is for the verdict, which knows where
// its bytes end (the last whole page runs past them).
void note_stores_above_ram(BootReport& report, const Machine& m) {
    bool above = false;
    for (const TrackVisit& visit : m.watch.visits) {
        const uint32_t length = visit_chunk_length(visit);
        if (length == 0) continue;
        const uint32_t first = visit.run_start;
        const uint32_t last = std::min<uint32_t>(first + length - 1, RAM_END);
        if (last <= m.ram_end || first > RAM_END) continue;
        const auto low = static_cast<uint16_t>(std::max<uint32_t>(first, m.ram_end + 1u));
        if (!above || low < report.above_ram_first) report.above_ram_first = low;
        if (!above || last > report.above_ram_last) report.above_ram_last = static_cast<uint16_t>(last);
        above = true;
    }
    report.stored_above_ram = above;
    if (above && report.outcome != BootOutcome::started) report.outcome = BootOutcome::above_ram;
}

// What --until and a script search: all of video memory, row by row, or a
// serial machine's terminal.
std::vector<std::string> whole_video_rows(Machine& m, const BootReport& report) {
    machine_console_catch_up(m);
    return machine_screen_rows(m, report.settings.bench.machine, true);
}

// Looks at the whole video memory when something was written to it; true
// once every --until text has been seen.
bool check_until(Machine& m, BootReport& report) {
    if (report.until.empty()) return false;
    machine_console_catch_up(m);
    if (m.video_written || m.console.terminal.written) {
        m.video_written = m.console.terminal.written = false;
        const std::vector<std::string> rows = whole_video_rows(m, report);
        for (UntilResult& until : report.until) {
            if (until.appeared || !screen_shows(rows, until.text)) continue;
            until.appeared = true;
            until.cycle = m.cpu.cycles;
        }
    }
    return until_all_appeared(report);
}

// Where a script stands: the step under way and whether it has begun.
struct ScriptCursor {
    size_t step = 0;
    bool begun = false;
    bool failed = false;
};

bool script_over(const BootReport& report, const ScriptCursor& cursor) {
    return cursor.failed || cursor.step >= report.script.size();
}

void end_step(Machine& m, BootReport& report, ScriptCursor& cursor, StepStatus status) {
    StepResult& result = report.script[cursor.step];
    result.status = status;
    result.end_cycle = m.cpu.cycles;
    const ScriptStepKind kind = report.settings.bench.script[cursor.step].kind;
    if (status != StepStatus::done || kind == ScriptStepKind::screen) {
        machine_console_catch_up(m);
        result.window = machine_screen_rows(m, report.settings.bench.machine, false);
        result.whole = machine_screen_rows(m, report.settings.bench.machine, true);
    }
    if (status == StepStatus::done) {
        cursor.step++;
        cursor.begun = false;
    } else {
        cursor.failed = true;
    }
}

uint64_t step_deadline(const BootReport& report, const ScriptStep& step, const StepResult& result) {
    const uint64_t cycles = cycles_for(step.ms / MILLISECONDS_PER_SECOND, report.settings.cpu_hz);
    return cycles > UINT64_MAX - result.start_cycle ? UINT64_MAX : result.start_cycle + cycles;
}

// Takes the script as far as it goes at the present cycle; the machine runs
// on between calls.
void advance_script(Machine& m, BootReport& report, ScriptCursor& cursor) {
    const uint64_t now = m.cpu.cycles;
    while (!script_over(report, cursor)) {
        const ScriptStep& step = report.settings.bench.script[cursor.step];
        StepResult& result = report.script[cursor.step];
        if (!cursor.begun) {
            cursor.begun = true;
            result.start_cycle = now;
            if (step.kind == ScriptStepKind::type) {
                m.typist.strokes.insert(m.typist.strokes.end(), step.keys.begin(), step.keys.end());
            }
        }
        bool done = false;
        switch (step.kind) {
            case ScriptStepKind::wait:
                done = screen_shows(whole_video_rows(m, report), step.text);
                if (!done && step.has_ms && now >= step_deadline(report, step, result)) {
                    end_step(m, report, cursor, StepStatus::failed);
                    return;
                }
                break;
            case ScriptStepKind::expect:
                if (!screen_shows(whole_video_rows(m, report), step.text)) {
                    end_step(m, report, cursor, StepStatus::failed);
                    return;
                }
                done = true;
                break;
            case ScriptStepKind::type: done = typist_idle(m.typist, now); break;
            case ScriptStepKind::pause: done = now >= step_deadline(report, step, result); break;
            case ScriptStepKind::screen: done = true; break;
        }
        if (!done) return;
        end_step(m, report, cursor, StepStatus::done);
    }
}

// The cycle by which the script wants another look: a pause's end or a
// wait's time-out (the slices look every UNTIL_CHECK_MS besides).
uint64_t script_look_cycle(const BootReport& report, const ScriptCursor& cursor) {
    if (script_over(report, cursor) || !cursor.begun) return UINT64_MAX;
    const ScriptStep& step = report.settings.bench.script[cursor.step];
    if (!step.has_ms) return UINT64_MAX;
    return step_deadline(report, step, report.script[cursor.step]);
}

enum class SliceEnd { watched, limit, stopped, bench_done };

// The bench's look between slices: the --until texts, then the script.
// True when the run is over for the bench: the script has ended, or, with
// none, every --until text is there (when until_stops).
bool bench_look(Machine& m, BootReport& report, ScriptCursor& cursor, bool until_stops) {
    const bool until_met = check_until(m, report);
    if (report.script.empty()) {
        if (until_met && until_stops) report.until_met = true;
        return until_met && until_stops;
    }
    advance_script(m, report, cursor);
    return script_over(report, cursor);
}

// run_to_watch in slices of UNTIL_CHECK_MS (shorter where the script wants
// a look), with the bench's look after each.
SliceEnd run_in_slices(Machine& m, const WatchTable& watch, uint64_t limit, BootReport& report,
                       ScriptCursor& cursor, bool until_stops) {
    const uint64_t slice = std::max<uint64_t>(cycles_for(UNTIL_CHECK_MS / MILLISECONDS_PER_SECOND, report.settings.cpu_hz), 1);
    m.video_written = m.console.terminal.written = true;  // the screen as the program found it counts too
    for (;;) {
        if (bench_look(m, report, cursor, until_stops)) return SliceEnd::bench_done;
        if (m.cpu.cycles >= limit) return SliceEnd::limit;
        if (m.cpu.stopped) return SliceEnd::stopped;
        uint64_t next = limit - m.cpu.cycles > slice ? m.cpu.cycles + slice : limit;
        next = std::min(next, std::max(script_look_cycle(report, cursor), m.cpu.cycles + 1));
        if (run_to_watch(m, watch, next)) return SliceEnd::watched;
    }
}

// Marks where the run left the script: the step under way did not finish.
void close_script(Machine& m, BootReport& report, ScriptCursor& cursor) {
    if (script_over(report, cursor)) return;
    if (!cursor.begun) {
        report.script[cursor.step].start_cycle = m.cpu.cycles;
        cursor.begun = true;
    }
    end_step(m, report, cursor, StepStatus::unfinished);
}

// The run-on's watch: our ROM's entries, and every address the CPU cannot
// fetch a program's instruction from.
std::unique_ptr<WatchTable> run_on_watch(const Machine& m, const BootSettings& settings) {
    auto watch = empty_watch();
    watch_rom_entries(*watch, settings);
    for (uint32_t address = 0; address < ADDRESS_SPACE; address++) {
        const auto at = static_cast<uint16_t>(address);
        if (!m.holds_code(at)) cpu_break_at(*watch, at, WATCH_OUTSIDE);
    }
    return watch;
}

RunOnOutcome outcome_at(const WatchTable& watch, uint16_t pc) {
    if (watch.at[pc] & WATCH_OUTSIDE) return RunOnOutcome::outside_memory;
    return (watch.at[pc] & WATCH_MONITOR) ? RunOnOutcome::monitor_entry : RunOnOutcome::reset;
}

// Lets the started program run on; it may go back to the monitor or reset
// on purpose, or crash. The --until texts get a last look however it ended.
void run_on(Machine& m, BootReport& report, ScriptCursor& cursor) {
    const uint64_t start = m.cpu.cycles;
    const uint64_t run_cycles = cycles_for(report.settings.run_ms / MILLISECONDS_PER_SECOND, report.settings.cpu_hz);
    const uint64_t limit = run_cycles > UINT64_MAX - start ? UINT64_MAX : start + run_cycles;
    const auto table = run_on_watch(m, report.settings);
    const WatchTable& watch = *table;
    report.run_on = RunOnOutcome::ran;
    if (watch.at[m.cpu.pc] & WATCH_OUTSIDE) {
        report.run_on = RunOnOutcome::outside_memory;
    } else if (cpu_step(m.cpu, m) == 0) {
        // The start address itself may be watched (a program at $FE00 is odd but possible): one step first.
        report.run_on = RunOnOutcome::undocumented_opcode;
    } else {
        const SliceEnd end = run_in_slices(m, watch, limit, report, cursor, true);
        if (end == SliceEnd::watched) {
            report.run_on = outcome_at(watch, m.cpu.pc);
        } else if (m.cpu.stopped) {
            report.run_on = RunOnOutcome::undocumented_opcode;
        }
    }
    m.video_written = m.console.terminal.written = true;
    check_until(m, report);
    report.run_on_cycles = m.cpu.cycles - start;
    report.cpu_after_run_on = m.cpu;
}

// The boot proper, up to the start or a failure. With a cursor the script
// runs from reset (a ROM of the user's own asks before it boots).
BootOutcome run_boot_phases(Machine& m, const BootDiskFacts& facts, uint64_t limit, BootReport& report,
                            ScriptCursor* cursor) {
    const auto table = empty_watch();
    WatchTable& watch = *table;
    cpu_break_at(watch, BOOT_TRACK_ADDRESS, WATCH_BOOT_TRACK);
    if (facts.loader) cpu_break_at(watch, facts.final_jump_address, WATCH_FINAL_JUMP);
    if (facts.loader && facts.has_error_stop) cpu_break_at(watch, facts.error_stop_address, WATCH_ERROR_STOP);
    cpu_break_at(watch, facts.start_address, WATCH_START);
    watch_rom_entries(watch, report.settings);

    Cpu6502& cpu = m.cpu;
    Phase phase = Phase::rom;
    if (cpu_step(cpu, m) == 0) return BootOutcome::undocumented_opcode;  // leave the reset entry
    for (;;) {
        bool watched = false;
        if (cursor && !script_over(report, *cursor)) {
            const SliceEnd end = run_in_slices(m, watch, limit, report, *cursor, false);
            if (end == SliceEnd::bench_done) {
                if (cursor->failed) return BootOutcome::script_failed;
                continue;  // the script is done; the boot goes on
            }
            watched = end == SliceEnd::watched;
        } else {
            watched = run_to_watch(m, watch, limit);
        }
        if (!watched) return cpu.stopped ? BootOutcome::undocumented_opcode : outcome_at_limit(m);
        const uint8_t flags = watch.at[cpu.pc];
        if (flags & WATCH_MONITOR) return BootOutcome::monitor_entry;
        if (flags & WATCH_RESET) return BootOutcome::read_failure;
        if ((flags & WATCH_ERROR_STOP) && phase == Phase::boot_track) return BootOutcome::read_error;
        if ((flags & WATCH_BOOT_TRACK) && phase == Phase::rom) {
            phase = facts.loader ? Phase::boot_track : Phase::started;
            report.boot_track_started = true;
            report.boot_track_cycle = cpu.cycles;
        }
        if ((flags & WATCH_FINAL_JUMP) && phase == Phase::boot_track) phase = Phase::finishing;
        if ((flags & WATCH_START) && phase == Phase::finishing) phase = Phase::started;
        if (phase == Phase::started) return BootOutcome::started;
        if (cpu_step(cpu, m) == 0) return BootOutcome::undocumented_opcode;
    }
}

}  // namespace

std::vector<std::string> machine_screen_rows(const Machine& m, const MachineProfile& profile, bool whole) {
    if (m.serial_console) return terminal_rows(m.console.terminal);
    const std::vector<uint8_t> video(m.memory.begin() + VIDEO_START, m.memory.begin() + m.video_end + 1);
    return screen_rows(video, profile.video, whole);
}

BootSettings default_boot_settings(DiskFormat format) {
    BootSettings settings;
    for (const FormatDrive& entry : FORMAT_DRIVES) {
        if (entry.format == format) settings.index_us = entry.index_us;
    }
    settings.bench.machine = default_machine_profile(format);
    settings.cpu_hz = settings.bench.machine.cpu_hz;
    settings.max_seconds = DEFAULT_MAX_SECONDS;
    return settings;
}

void boot_power_on(Machine& m, DiskSignal& disk, const BootSettings& settings) {
    const TestBench& bench = settings.bench;
    MachineSettings machine{settings.cpu_hz, settings.index_us, settings.start_track};
    machine.write_protected = bench.write_protected;
    machine.ram_end = ram_end_for(bench.ram_kb);
    machine.video_size = bench.machine.video.size;
    machine.keyboard = bench.machine.keyboard;
    machine.shift_lock_down = bench.shift_lock_down;
    if (bench.roms.empty()) {
        machine_power_on(m, disk, machine, build_boot_rom());
    } else {
        machine_power_on(m, disk, machine, bench.roms);
    }
    m.typist.strokes = bench.keys;
    const uint64_t key_cycles = cycles_for(bench.key_ms / MILLISECONDS_PER_SECOND, settings.cpu_hz);
    m.typist.hold_cycles = m.typist.gap_cycles = key_cycles;
}

BootReport run_boot(const DiskSignal& disk, const BootDiskFacts& facts, const BootSettings& settings) {
    BootReport report;
    report.settings = settings;
    report.facts = facts;
    report.format = disk.format;
    if (disk.tracks.empty() || !(disk.bit_rate >= 1) || settings.cpu_hz == 0) return report;
    auto machine = std::make_unique<Machine>();
    Machine& m = *machine;
    report.disk_after = disk;
    boot_power_on(m, report.disk_after, settings);
    report.bit_rate = m.clock.bit_rate;
    report.revolution_bits = m.drive.revolution_bits;
    report.until.clear();
    for (const std::string& text : settings.bench.until) report.until.push_back(UntilResult{text, false, 0});
    report.script.assign(settings.bench.script.size(), StepResult{});

    // A ROM of the user's own may be a monitor waiting for a key before it boots.
    const bool from_reset = !settings.bench.roms.empty();
    ScriptCursor cursor;
    if (from_reset) typist_start(m.typist, m.cpu.cycles);
    report.outcome = run_boot_phases(m, report.facts, cycles_for(settings.max_seconds, settings.cpu_hz), report,
                                     from_reset ? &cursor : nullptr);
    record_end(report, m);
    note_stores_above_ram(report, m);
    const bool runs_on = report.outcome == BootOutcome::started && settings.run_ms > 0;
    if (runs_on) {
        if (!from_reset) typist_start(m.typist, m.cpu.cycles);
        run_on(m, report, cursor);
    } else if (report.outcome == BootOutcome::started) {
        m.video_written = m.console.terminal.written = true;
        check_until(m, report);
    }
    if (from_reset || runs_on) close_script(m, report, cursor);
    machine_finish_writing(m);
    report.tracks_written = machine_tracks_written(m);
    report.video.assign(m.memory.begin() + VIDEO_START, m.memory.begin() + m.video_end + 1);
    machine_console_catch_up(m);
    if (m.serial_console) report.terminal = terminal_rows(m.console.terminal);
    report.key_cycles = m.typist.pressed_cycles;
    report.key_seen_cycles = m.typist.seen_cycles;
    return report;
}

double report_seconds(const BootReport& report, uint64_t cycles) {
    return static_cast<double>(cycles) / static_cast<double>(report.settings.cpu_hz);
}

bool script_all_done(const BootReport& report) {
    for (const StepResult& step : report.script) {
        if (step.status != StepStatus::done) return false;
    }
    return true;
}

bool until_all_appeared(const BootReport& report) {
    for (const UntilResult& until : report.until) {
        if (!until.appeared) return false;
    }
    return true;
}
