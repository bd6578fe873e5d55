// Running the machine in slices and looking at it between them.
#include "sim/live_machine.h"

#include <utility>

void live_power_on(LiveMachine& live, DiskSignal disk, const BootSettings& settings) {
    // The disk is moved into live first, and only then is the machine booted on live.disk, so the
    // disk the machine uses lives as long as live does.
    live.disk = std::move(disk);
    boot_power_on(live.machine, live.disk, settings);
}

bool live_run(LiveMachine& live, uint64_t cycles) {
    Machine& m = live.machine;
    // cpu_run takes an absolute cycle target, here the current count plus the slice.
    cpu_run(m.cpu, m, m.cpu.cycles + cycles);
    return !m.cpu.stopped;
}

void live_type(LiveMachine& live, const std::vector<KeyStroke>& strokes) {
    Typist& typist = live.machine.typist;
    typist.strokes.insert(typist.strokes.end(), strokes.begin(), strokes.end());
    // New strokes are appended to any still queued. The typist's start cycle is set only the first
    // time.
    if (!typist.started) typist_start(typist, live.machine.cpu.cycles);
}

std::vector<TrackVisit> live_visits(const LiveMachine& live) { return machine_visits_so_far(live.machine); }

double live_seconds(const LiveMachine& live) { return seconds_at(live.machine.clock, live.machine.cpu.cycles); }

std::vector<int> live_tracks_written(LiveMachine& live) {
    // Bit times the head has not yet recorded are brought up to date before the list is read.
    machine_finish_writing(live.machine);
    return machine_tracks_written(live.machine);
}
