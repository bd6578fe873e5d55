// The machine in the page: booted from a disk file on a machine of the
// user's choice, run in slices by the page's timer, typed on, and looked at
// between slices.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/units.h"
#include "disk/boot_disk_facts.h"
#include "disk/boot_verdict.h"
#include "disk/loader_speed.h"
#include "sim/live_machine.h"
#include "sim/screen.h"
#include "report/boot_report.h"
#include "report/json_writer.h"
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
// The page's disk sizes, as the make form gives them.
constexpr int MINI_INCHES = 5;
constexpr int FULL_INCHES = 8;
// What a RUB OUT stroke reports as its character: ASCII's DEL, the code OSI's keyboard routines give it.
constexpr char RUB_OUT_CHARACTER = 0x7F;

}  // namespace

struct WebMachine {
    LiveMachine live;
    MachineProfile profile;  // what it is: clock, video layout, keyboard
    std::string error;       // why there is no machine to run; empty when there is
    std::string boot_json;   // the same boot run ahead: what the live one will reach, and when
    std::string state_json;  // the texts the page reads stay here until the next call
    std::string screen_text;
    std::vector<uint32_t> pixels;
};

namespace {

// The part of video memory the machine's monitor shows, as text rows.
std::vector<std::string> visible_rows(const WebMachine& machine) {
    const VideoLayout& layout = machine.profile.video;
    const auto& memory = machine.live.machine.memory;
    const std::vector<uint8_t> video(memory.begin() + layout.start, memory.begin() + layout.start + layout.size);
    return screen_rows(video, layout, false);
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
    if (profile->drive != disk) {
        error = std::string("the ") + profile->name + " takes " + geometry_for(profile->drive).name + " disks, and this one is " +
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
}  // namespace

WebMachine* web_machine_boot(const uint8_t* bytes, size_t size, const char* name, const char* machine_name) {
    return web_machine_boot_at(bytes, size, name, machine_name, 0);
}

WebMachine* web_machine_boot_at(const uint8_t* bytes, size_t size, const char* name, const char* machine_name,
                                double cpu_hz) {
    auto machine = std::make_unique<WebMachine>();
    DiskFile disk;
    BootSettings settings;
    if (!web_read_disk(bytes, size, name, disk, machine->error) ||
        !machine_settings(machine_name, cpu_hz, disk.signal.format, settings, machine->error)) {
        return machine.release();
    }
    machine->profile = settings.bench.machine;
    // The machine is deterministic: the live run reaches the start (or the
    // failure) at the very cycle this run does.
    ReportExtras extras;
    extras.program_range = program_range(disk.facts);
    machine->boot_json = boot_report_json(simulate_boot(disk.signal, settings), extras);
    live_power_on(machine->live, std::move(disk.signal), settings);
    return machine.release();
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
    if (!parse_typed_text(text, strokes, error)) return 0;
    live_type(machine->live, strokes);
    return 1;
}

void web_machine_rub_out(WebMachine* machine) {
    live_type(machine->live, {KeyStroke{RUB_OUT_CHARACTER, KEY_RUB_OUT, false, ShiftLockNeed::as_set}});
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
    const VideoLayout& layout = machine->profile.video;
    draw_screen(&machine->live.machine.memory[layout.window_start], layout.columns, layout.window_columns,
                layout.window_rows, machine->pixels);
    return reinterpret_cast<const uint8_t*>(machine->pixels.data());
}

int web_machine_screen_width(const WebMachine* machine) { return machine->profile.video.window_columns * CELL_PIXELS; }
int web_machine_screen_height(const WebMachine* machine) { return machine->profile.video.window_rows * CELL_PIXELS; }

void web_machine_free(WebMachine* machine) { delete machine; }

WebResult* web_machines() {
    std::vector<std::string> machines;
    for (size_t i = 0; i < MACHINE_PROFILE_COUNT; i++) {
        const MachineProfile& profile = MACHINE_PROFILES[i];
        const VideoLayout& video = profile.video;
        machines.push_back(json_object({{"name", json_string(profile.name)},
                                        {"summary", json_string(profile.summary)},
                                        {"disk", json_string(geometry_for(profile.drive).name)},
                                        {"inches", json_number(profile.drive == DiskFormat::full ? FULL_INCHES : MINI_INCHES)},
                                        {"cpu_hz", json_number(profile.cpu_hz)},
                                        {"default", json_bool(&default_machine_profile(profile.drive) == &profile)},
                                        {"columns", json_number(video.columns)},
                                        {"rows", json_number(video.rows)},
                                        {"shown_columns", json_number(video.window_columns)},
                                        {"shown_rows", json_number(video.window_rows)}}));
    }
    return web_result_new({}, json_object({{"ok", json_bool(true)},
                                           {"one_mhz_hz", json_number(ONE_MHZ_MACHINE_HZ)},
                                           {"machines", json_array(machines)}}));
}
