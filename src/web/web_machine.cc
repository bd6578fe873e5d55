// The machine in the page: booted from a disk file on a machine of the
// user's choice, run in slices by the page's timer, typed on, and looked at
// between slices.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/units.h"
#include "disk/boot_disk_facts.h"
#include "disk/boot_verdict.h"
#include "disk/disk_file.h"
#include "program/hex_text.h"
#include "sim/live_machine.h"
#include "sim/rom_set.h"
#include "sim/screen.h"
#include "report/boot_report.h"
#include "report/json_writer.h"
#include "make/output_format.h"
#include "web/screen_font.h"
#include "web/web_api.h"
#include "web/web_disk.h"
#include "web/web_result.h"

namespace {

// A slice is at most this long, so one call cannot hang the page.
constexpr double MAX_SLICE_CYCLES = 1e8;
// Each typed key is down this long and then up this long: spindisk boot's
// default for --key-ms, seen by a program that polls every few ms.
constexpr double KEY_MS = 50.0;
// What a RUB OUT stroke reports as its character: ASCII's DEL, the code OSI's
// keyboard routines give it and the code a keyboard that sends codes sends.
constexpr char RUB_OUT_CHARACTER = 0x7F;

}  // namespace

struct WebMachine {
    LiveMachine live;
    DiskFile disk;           // the file booted (its signal is live.disk), for saving the disk as left
    std::string name;        // the file's name
    MachineProfile profile;  // what it is: clock, video layout, keyboard
    std::string error;       // why there is no machine to run; empty when there is
    std::string boot_json;   // the same boot run ahead: what the live one will reach, and when
    std::string state_json;  // the texts the page reads stay here until the next call
    std::string screen_text;
    std::vector<uint32_t> pixels;
};

namespace {

// The part of video memory the machine's monitor shows (a serial machine's
// terminal), as text rows.
std::vector<std::string> visible_rows(WebMachine& machine) {
    machine_console_catch_up(machine.live.machine);
    return machine_screen_rows(machine.live.machine, machine.profile, false);
}

// The screen's size in characters: the monitor's window or the terminal.
int screen_columns(const WebMachine& machine) {
    return machine_is_serial(machine.profile) ? TERMINAL_COLUMNS : machine.profile.video.window_columns;
}
int screen_rows_shown(const WebMachine& machine) {
    return machine_is_serial(machine.profile) ? TERMINAL_ROWS : machine.profile.video.window_rows;
}

std::string track_list_json(const std::vector<int>& tracks) {
    std::vector<std::string> numbers;
    for (int track : tracks) numbers.push_back(json_number(static_cast<uint64_t>(track)));
    return json_array(numbers);
}

std::string visit_json(const TrackVisit& visit) {
    return json_object({{"track", json_number(static_cast<uint64_t>(visit.track))},
                        {"revolutions", json_number(visit.index_pulses)},
                        {"bytes_read", json_number(visit.bytes_read)},
                        {"bytes_stored", json_number(visit.bytes_stored)},
                        {"bytes_lost", json_number(visit.bytes_lost)},
                        {"read_back_errors", json_number(visit.readback_errors)}});
}

// How long the disk takes to turn once: a .65d's 200 ms (5.25-inch), or
// whatever a bit stream file was recorded at.
double revolution_ms(const DiskSignal& disk) {
    if (disk.tracks.empty() || !(disk.bit_rate > 0)) return 0;
    return static_cast<double>(disk.tracks[0].bits.size()) * MILLISECONDS_PER_SECOND / disk.bit_rate;
}

// The named machine, if it takes this disk.
bool named_machine(const std::string& name, DiskFormat disk, BootSettings& settings, std::string& error) {
    const MachineProfile* profile = find_machine_profile(name.c_str());
    if (!profile) {
        error = "no machine '" + name + "'";
        return false;
    }
    if (!machine_takes_disk(*profile, disk)) {
        const DiskFormat other = disk == DiskFormat::full ? DiskFormat::mini : DiskFormat::full;
        error = std::string("the ") + profile->name + " takes " + geometry_for(other).name + " disks, and this one is " +
                geometry_for(disk).name;
        return false;
    }
    settings.bench.machine = *profile;
    settings.cpu_hz = profile->cpu_hz;
    return true;
}

// The disk's own machine, or the one named, if it takes this disk; at its
// own clock or at cpu_hz.
bool machine_settings(const std::string& name, double cpu_hz, DiskFormat disk, BootSettings& settings,
                      std::string& error) {
    settings = default_boot_settings(disk);
    settings.bench.key_ms = KEY_MS;
    if (!name.empty() && !named_machine(name, disk, settings, error)) return false;
    if (cpu_hz >= 1) settings.cpu_hz = static_cast<uint64_t>(cpu_hz);
    return true;
}

// A ROM's size in the list: decimal digits, no larger than the bytes left.
bool parse_rom_size(const std::string& text, size_t left, size_t& size) {
    if (text.empty() || text.size() > 9) return false;
    size = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + static_cast<size_t>(c - '0');
    }
    return size <= left;
}

// The ROMs the page hands over: their bytes one after another, and a line
// per ROM of "SIZE<tab>ADDR<tab>NAME" (ADDR empty: it ends at $FFFF).
// They must fit the map as spindisk boot's --rom options must; the RAM is
// then all there is below them.
bool place_roms(const uint8_t* bytes, size_t size, const std::string& list, TestBench& bench, std::string& error) {
    size_t used = 0;
    size_t line_start = 0;
    while (line_start < list.size()) {
        size_t line_end = list.find('\n', line_start);
        if (line_end == std::string::npos) line_end = list.size();
        const std::string line = list.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        if (line.empty()) continue;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        size_t rom_size = 0;
        if (tab2 == std::string::npos || !parse_rom_size(line.substr(0, tab1), size - used, rom_size)) {
            error = "the ROM list does not match the ROM bytes";
            return false;
        }
        RomImage rom;
        rom.name = line.substr(tab2 + 1);
        rom.label = quoted_name(rom.name);
        rom.bytes.assign(bytes + used, bytes + used + rom_size);
        used += rom_size;
        const std::string address = line.substr(tab1 + 1, tab2 - tab1 - 1);
        error = rom_size_error(rom.label, rom.bytes.size());
        if (!error.empty()) return false;
        if (address.empty()) {
            rom.start = rom_start_at_top(rom.bytes.size());
        } else if (!parse_address(address, rom.start)) {
            error = "the address of " + rom.label + " wants one to four hex digits, not '" + address + "'";
            return false;
        }
        bench.roms.push_back(std::move(rom));
    }
    error = rom_set_error(bench.roms);
    if (!error.empty()) return false;
    bench.ram_kb = std::min(bench.ram_kb, max_ram_kb_below(bench.roms));
    return true;
}

std::string machine_json(const MachineProfile& profile) {
    const BoardDrives& drives = board_drives(profile.board);
    std::vector<std::string> disks;
    if (drives.takes_mini) disks.push_back(json_string(geometry_for(DiskFormat::mini).name));
    if (drives.takes_full) disks.push_back(json_string(geometry_for(DiskFormat::full).name));
    const VideoLayout& video = profile.video;
    return json_object({{"name", json_string(profile.name)},
                        {"summary", json_string(profile.summary)},
                        {"disks", json_array(disks)},
                        {"console", json_string(machine_is_serial(profile) ? "serial" : "video")},
                        {"cpu_hz", json_number(profile.cpu_hz)},
                        {"columns", json_number(video.columns)},
                        {"rows", json_number(video.rows)},
                        {"shown_columns", json_number(video.window_columns)},
                        {"shown_rows", json_number(video.window_rows)}});
}

// The disk and the user's choices as a powered-on machine, or the reason there is none.
WebMachine* boot_machine(const uint8_t* bytes, size_t size, const char* name, const char* machine_name, double cpu_hz,
                         const uint8_t* roms, size_t roms_size, const char* rom_list) {
    auto machine = std::make_unique<WebMachine>();
    DiskFile disk;
    BootSettings settings;
    if (!web_read_disk(bytes, size, name, disk, machine->error) ||
        !machine_settings(machine_name, cpu_hz, disk.signal.format, settings, machine->error) ||
        !place_roms(roms, roms_size, rom_list, settings.bench, machine->error)) {
        return machine.release();
    }
    machine->profile = settings.bench.machine;
    // The machine is deterministic: the live run reaches the start (or the
    // failure) at the very cycle this run does.
    ReportExtras extras;
    extras.program_range = program_range(disk.facts);
    if (disk.kind == DiskFileKind::hfe) extras.revolution_source = RevolutionSource::hfe_track_length;
    machine->boot_json = boot_report_json(simulate_boot(disk.signal, settings), extras);
    live_power_on(machine->live, std::move(disk.signal), settings);
    machine->disk = std::move(disk);
    machine->name = name;
    return machine.release();
}

}  // namespace

WebMachine* web_machine_boot(const uint8_t* bytes, size_t size, const char* name, const char* machine_name) {
    return boot_machine(bytes, size, name, machine_name, 0, nullptr, 0, "");
}

WebMachine* web_machine_boot_at(const uint8_t* bytes, size_t size, const char* name, const char* machine_name,
                                double cpu_hz) {
    return boot_machine(bytes, size, name, machine_name, cpu_hz, nullptr, 0, "");
}

WebMachine* web_machine_boot_with_roms(const uint8_t* bytes, size_t size, const char* name, const char* machine_name,
                                       const uint8_t* roms, size_t roms_size, const char* rom_list) {
    return boot_machine(bytes, size, name, machine_name, 0, roms, roms_size, rom_list);
}

const char* web_machine_error(const WebMachine* machine) { return machine->error.c_str(); }

const char* web_machine_boot_json(const WebMachine* machine) { return machine->boot_json.c_str(); }

int web_machine_run(WebMachine* machine, double cycles) {
    if (!(cycles > 0)) return !machine->live.machine.cpu.stopped;
    return live_run(machine->live, static_cast<uint64_t>(std::fmin(cycles, MAX_SLICE_CYCLES))) ? 1 : 0;
}

double web_machine_cpu_hz(const WebMachine* machine) {
    return static_cast<double>(machine->live.machine.clock.cpu_hz);
}

int web_machine_type(WebMachine* machine, const char* text) {
    std::vector<KeyStroke> strokes;
    std::string error;
    if (!parse_typed_text(text, strokes, error, !keyboard_is_matrix(machine->profile.keyboard))) return 0;
    live_type(machine->live, strokes);
    return 1;
}

void web_machine_rub_out(WebMachine* machine) {
    live_type(machine->live, {KeyStroke{RUB_OUT_CHARACTER, KEY_RUB_OUT, false, ShiftLockNeed::as_set}});
}

WebResult* web_machine_saved_disk(WebMachine* machine, const char* output_format) {
    DiskFileKind kind;
    if (!output_kind_from_name(output_format, kind)) return web_result_error(std::string("no output format '") + output_format + "'");
    if (!machine->error.empty()) return web_result_error(machine->error);
    const std::vector<int> written = live_tracks_written(machine->live);
    if (written.empty()) return web_result_new({}, json_object({{"ok", json_bool(true)}, {"written", json_bool(false)}}));
    std::vector<uint8_t> bytes;
    std::string error;
    if (!encode_disk_after_run(kind, machine->disk, machine->live.disk, written, bytes, error)) {
        return web_result_error("the disk cannot be saved as " + std::string(format_title(kind)) + ": " + error);
    }
    // game.os5 -> game-saved.os5: the download does not take the booted file's name.
    std::string name = default_output_name(machine->name, kind, machine->disk.geometry->format);
    name.insert(name.size() - std::string(output_extension(kind, machine->disk.geometry->format)).size(), "-saved");
    return web_result_new(std::move(bytes), json_object({{"ok", json_bool(true)},
                                                         {"written", json_bool(true)},
                                                         {"tracks", track_list_json(written)},
                                                         {"name", json_string(name)}}));
}

const char* web_machine_state_json(WebMachine* machine) {
    const Machine& m = machine->live.machine;
    // The tracks the program read, and the one under the head now.
    const std::vector<TrackVisit> all = live_visits(machine->live);
    std::vector<std::string> visits;
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i].bytes_read > 0 || i + 1 == all.size()) visits.push_back(visit_json(all[i]));
    }
    machine->state_json = json_object({{"machine", json_string(machine->profile.name)},
                                       {"seconds", std::to_string(live_seconds(machine->live))},
                                       {"cycles", json_number(m.cpu.cycles)},
                                       {"pc", json_number(m.cpu.pc)},
                                       {"stopped", json_bool(m.cpu.stopped)},
                                       {"track_count", json_number(machine->live.disk.tracks.size())},
                                       {"revolution_ms", std::to_string(revolution_ms(machine->live.disk))},
                                       {"head_track", json_number(static_cast<uint64_t>(m.drive.track))},
                                       {"head_loaded", json_bool(drive_head_loaded(m.drive))},
                                       {"tracks_written", track_list_json(live_tracks_written(machine->live))},
                                       {"keys_waiting", json_number(m.typist.strokes.size() - typist_keys_typed(m.typist))},
                                       {"visits", json_array(visits)}});
    return machine->state_json.c_str();
}

const char* web_machine_screen_text(WebMachine* machine) {
    machine->screen_text.clear();
    for (const std::string& row : visible_rows(*machine)) machine->screen_text += row + "\n";
    return machine->screen_text.c_str();
}

const uint8_t* web_machine_screen_pixels(WebMachine* machine) {
    Machine& m = machine->live.machine;
    if (m.serial_console) {
        machine_console_catch_up(m);
        draw_screen(m.console.terminal.cells.data(), TERMINAL_COLUMNS, TERMINAL_COLUMNS, TERMINAL_ROWS, machine->pixels);
    } else {
        const VideoLayout& layout = machine->profile.video;
        draw_screen(&m.memory[layout.window_start], layout.columns, layout.window_columns, layout.window_rows,
                    machine->pixels);
    }
    return reinterpret_cast<const uint8_t*>(machine->pixels.data());
}

int web_machine_screen_width(const WebMachine* machine) { return screen_columns(*machine) * CELL_PIXELS; }
int web_machine_screen_height(const WebMachine* machine) { return screen_rows_shown(*machine) * CELL_PIXELS; }

void web_machine_free(WebMachine* machine) { delete machine; }

WebResult* web_machines() {
    std::vector<std::string> machines;
    for (size_t i = 0; i < MACHINE_PROFILE_COUNT; i++) machines.push_back(machine_json(MACHINE_PROFILES[i]));
    return web_result_new({}, json_object({{"ok", json_bool(true)}, {"machines", json_array(machines)}}));
}

WebResult* web_machines_for_disk(const uint8_t* bytes, size_t size, const char* name) {
    DiskFile disk;
    std::string error;
    if (!web_read_disk(bytes, size, name, disk, error)) {
        return web_result_error(error);
    }
    const DiskFormat format = disk.signal.format;
    std::vector<std::string> machines;
    for (size_t i = 0; i < MACHINE_PROFILE_COUNT; i++) {
        if (machine_takes_disk(MACHINE_PROFILES[i], format)) machines.push_back(machine_json(MACHINE_PROFILES[i]));
    }
    return web_result_new({}, json_object({{"ok", json_bool(true)},
                                           {"disk", json_string(geometry_for(format).name)},
                                           {"default", json_string(default_machine_profile(format).name)},
                                           {"machines", json_array(machines)}}));
}
