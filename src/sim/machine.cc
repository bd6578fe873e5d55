// The machine's device registers, memory map and boot record.
#include "sim/machine.h"

#include <algorithm>
#include <cmath>

#include "base/units.h"

namespace {

// bits_sampled_by(m.clock, cycle) and bit_time_at(m.clock, cycle), from the
// machine's running cursors: the same figures without a division per poll.
uint64_t bits_sampled_now(Machine& m, uint64_t cycle) { return (scaled_cursor_at(m.sample_cursor, cycle) + 1) / 2; }
uint64_t bit_time_now(Machine& m, uint64_t cycle) { return scaled_cursor_at(m.bit_cursor, cycle); }

// bit_time % revolution_bits, kept as the start of the present revolution:
// within a revolution or the next one a compare, further a division.
uint64_t revolution_position(Machine& m, uint64_t bit_time) {
    const uint64_t revolution = m.drive.revolution_bits;
    if (bit_time < m.revolution_start || bit_time - m.revolution_start >= 2 * revolution) {
        m.revolution_start = bit_time - bit_time % revolution;
    } else if (bit_time - m.revolution_start >= revolution) {
        m.revolution_start += revolution;
    }
    return bit_time - m.revolution_start;
}

// Brings the write head up to the cycle: the transmit line's levels since
// the last look go onto the track while the drive writes. Every change of the
// ACIA's transmitter or of the drive's lines comes after this.
// The status poll comes here on every look at the receiver: with the gate
// shut and nothing being sent there is nothing to do (the gate's opening
// sets where the recording starts).
void sync_writer(Machine& m, uint64_t cycle) {
    const bool writing = drive_writing(m.drive);
    if (!writing && m.acia.sending.length == 0) return;
    const uint64_t now = bit_time_at(m.clock, cycle);
    if (writing) drive_record(m.drive, *m.disk, m.acia, now);
    acia_transmit_to(m.acia, now);
}

// Brings the receiver up to the cycle: every bit whose middle has passed is
// sampled from the line as it has been since the last look (with what the
// head has recorded on it). Whatever changes the line (the head, the track)
// calls this first.
void sync_receiver(Machine& m, uint64_t cycle) {
    sync_writer(m, cycle);
    acia_receive(m.acia, drive_data_line(m.drive, *m.disk), bits_sampled_now(m, cycle));
}

// The same for a read of the ACIA's registers, which only need the receiver
// brought up to date once a frame may have ended since the last time: most
// of a program's polls of the status come between two frames' ends, and
// their bits wait for the poll that sees a byte (acia_quiet_before). Not
// while the head writes: the bits under it change as it records.
void sync_receiver_to_read(Machine& m, uint64_t cycle) {
    sync_writer(m, cycle);
    const SerialLine line = drive_data_line(m.drive, *m.disk);
    const uint64_t until = bits_sampled_now(m, cycle);
    if (!drive_writing(m.drive) && acia_quiet_before(m.acia, line, until)) return;
    acia_receive(m.acia, line, until);
}

// The index pulses that began in (from, to]: one at each multiple of the revolution.
uint64_t index_pulses_between(const Machine& m, uint64_t from_cycle, uint64_t to_cycle) {
    const uint64_t revolution = m.drive.revolution_bits;
    return bit_time_at(m.clock, to_cycle) / revolution - bit_time_at(m.clock, from_cycle) / revolution;
}

void leave_track(Machine& m, uint64_t cycle) {
    const uint64_t arrived = m.watch.visits.back().arrived_cycle;
    watch_leave(m.watch, cycle, index_pulses_between(m, arrived, cycle));
}

void set_drive_lines(Machine& m, uint64_t cycle) {
    const uint8_t lines = pia_port_b_lines(m.pia);
    const uint8_t select = pia_port_a_driven(m.pia);
    if (lines == m.drive.control_lines && select == m.drive.select_lines) return;
    sync_receiver(m, cycle);  // the bits so far came from (and went to) the old track and head state
    const int track = m.drive.track;
    const bool was_writing = drive_writing(m.drive);
    drive_set_select(m.drive, select);
    drive_set_control(m.drive, lines);
    if (drive_writing(m.drive) && !was_writing) m.drive.recorded_to = bit_time_at(m.clock, cycle);
    if (m.drive.track != track) {
        leave_track(m, cycle);
        watch_arrive(m.watch, m.drive.track, cycle);
    }
}

bool in_pia(uint16_t address) { return address >= PIA_BASE && address <= PIA_BASE + PIA_REGISTER_MASK; }

// The keyboard: the typist presses and releases keys as the program comes
// to read it; a write only selects rows. The matrix takes the whole page;
// the ASCII keyboard one address.
uint8_t read_keyboard(Machine& m, uint16_t address, uint64_t cycle) {
    if (m.keyboard.kind == KeyboardKind::ascii) {
        if (address != ASCII_KEYBOARD_ADDRESS) return m.memory[address];
        return typist_read_ascii(m.typist, m.keyboard, cycle);
    }
    return typist_read_matrix(m.typist, m.keyboard, cycle);
}

void write_keyboard(Machine& m, uint8_t value) {
    if (!keyboard_is_matrix(m.keyboard.kind)) return;
    keyboard_write(m.keyboard, value);
}

// RAM from $0000 to ram_end (below the lowest ROM) and video RAM from
// VIDEO_START, cleared; each ROM at its place; $FF elsewhere.
void map_memory(Machine& m, const MachineSettings& settings, const std::vector<RomImage>& roms) {
    m.ram_end = std::min(settings.ram_end, RAM_END);
    const RomImage* lowest = lowest_rom(roms);
    if (lowest && lowest->start > 0) m.ram_end = std::min(m.ram_end, static_cast<uint16_t>(lowest->start - 1));
    const uint16_t video_size = std::min(settings.video_size, static_cast<uint16_t>(VIDEO_SIZE));
    m.video_end = static_cast<uint16_t>(VIDEO_START + video_size - 1);
    std::fill(m.memory.begin(), m.memory.end(), UNMAPPED_READ);
    std::fill(m.memory.begin(), m.memory.begin() + m.ram_end + 1, 0);
    std::fill(m.memory.begin() + VIDEO_START, m.memory.begin() + m.video_end + 1, VIDEO_BLANK);
    m.rom_page.fill(false);
    for (const RomImage& rom : roms) {
        const size_t size = std::min(rom.bytes.size(), m.memory.size() - rom.start);
        std::copy(rom.bytes.begin(), rom.bytes.begin() + static_cast<std::ptrdiff_t>(size), m.memory.begin() + rom.start);
        for (size_t at = rom.start; at < rom.start + size; at += ROM_PAGE_BYTES) m.rom_page[at >> 8] = true;
    }
    m.device_page.fill(false);
    m.device_page[DEVICE_WINDOW >> 8] = true;
    m.device_page[KEYBOARD_PAGE_HIGH] = settings.keyboard != KeyboardKind::serial;
    m.device_page[CONSOLE_PAGE_HIGH] = settings.keyboard == KeyboardKind::serial;
    m.video_written = false;
}

}  // namespace

uint8_t Machine::read_device(uint16_t address, uint64_t cycle) {
    if (in_pia(address)) {
        const uint8_t inputs = drive_status_at(drive, revolution_position(*this, bit_time_now(*this, cycle)));
        return pia_read(pia, static_cast<uint16_t>(address - PIA_BASE), inputs);
    }
    if (address == ACIA_BASE + ACIA_CONTROL_STATUS) {
        sync_receiver_to_read(*this, cycle);
        return acia_status(acia);
    }
    if (address == ACIA_BASE + ACIA_DATA) {
        sync_receiver_to_read(*this, cycle);
        const uint8_t value = acia_read_data(acia);
        watch_disk_read(watch, value, acia.frames_lost);
        return value;
    }
    if ((address >> 8) == KEYBOARD_PAGE_HIGH) return read_keyboard(*this, address, cycle);
    if ((address >> 8) == CONSOLE_PAGE_HIGH) {
        return serial_console_read(console, typist, keyboard, address, cycle, memory[address]);
    }
    return memory[address];  // the rest of a device's page: the empty bus
}

void Machine::write_upper(uint16_t address, uint8_t value, uint64_t cycle) {
    if (in_pia(address)) {
        pia_write(pia, static_cast<uint16_t>(address - PIA_BASE), value);
        set_drive_lines(*this, cycle);
    } else if (address == ACIA_BASE + ACIA_CONTROL_STATUS) {
        sync_receiver(*this, cycle);
        acia_write_control(acia, value, bits_sampled_now(*this, cycle));
        watch_configure(watch, acia.frames_lost);
    } else if (address == ACIA_BASE + ACIA_DATA) {
        sync_writer(*this, cycle);
        acia_send(acia, value, bit_time_at(clock, cycle));
    } else if (address >= VIDEO_START && address <= video_end) {
        memory[address] = value;
        video_written = true;
    } else if ((address >> 8) == KEYBOARD_PAGE_HIGH && device_page[KEYBOARD_PAGE_HIGH]) {
        write_keyboard(*this, value);
    } else if ((address >> 8) == CONSOLE_PAGE_HIGH && serial_console) {
        serial_console_write(console, address, value, cycle);
    }
    // Everything else takes nothing. Read back, a device register is
    // something else again; elsewhere the byte fails the read-back unless
    // the ROM or the empty bus happen to hold it.
    if (watch.disk_byte_pending) {
        const bool device = (address & DEVICE_WINDOW_MASK) == DEVICE_WINDOW;
        watch_store(watch, address, value, writable(address) || (!device && memory[address] == value));
    }
}

void machine_power_on(Machine& m, DiskSignal& disk, const MachineSettings& settings, const BootRom& rom) {
    machine_power_on(m, disk, settings, rom.data(), rom.size());
}

void machine_power_on(Machine& m, DiskSignal& disk, const MachineSettings& settings,
                      const uint8_t* rom, size_t rom_size) {
    const size_t size = std::min(rom_size, MAX_ROM_BYTES);
    RomImage image{"", "", rom_start_at_top(size), std::vector<uint8_t>(rom, rom + size)};
    machine_power_on(m, disk, settings, std::vector<RomImage>{image});
}

void machine_power_on(Machine& m, DiskSignal& disk, const MachineSettings& settings,
                      const std::vector<RomImage>& roms) {
    m.cpu = Cpu6502{};
    map_memory(m, settings, roms);
    m.keyboard = keyboard_power_on(settings.keyboard, settings.shift_lock_down);
    m.serial_console = settings.keyboard == KeyboardKind::serial;
    m.console = serial_console_power_on(settings.cpu_hz);
    m.typist = Typist{};
    m.typist.shift_lock_down = settings.shift_lock_down;
    m.pia = Pia6821{};
    m.acia = Acia6850{};
    m.disk = &disk;
    m.clock.cpu_hz = settings.cpu_hz;
    m.clock.bit_rate = static_cast<uint64_t>(std::llround(disk.bit_rate));
    m.bit_cursor = scaled_cursor(m.clock.bit_rate, m.clock.cpu_hz);
    m.sample_cursor = scaled_cursor(2 * m.clock.bit_rate, m.clock.cpu_hz);
    m.revolution_start = 0;
    m.drive = Drive{};
    m.drive.last_track = static_cast<int>(disk.tracks.size()) - 1;
    m.drive.track = std::clamp(settings.start_track, 0, m.drive.last_track);
    m.drive.revolution_bits = std::max<uint64_t>(disk.tracks[0].bits.size(), 1);
    const double index_bits = std::round(settings.index_us * disk.bit_rate / MICROSECONDS_PER_SECOND);
    m.drive.index_bits = index_bits > 0 ? static_cast<uint64_t>(index_bits) : 0;
    m.drive.write_protected = settings.write_protected || disk.write_protected;
    watch_start(m.watch, m.drive.track);
    cpu_reset(m.cpu, m);
}

void machine_console_catch_up(Machine& m) {
    if (m.serial_console) serial_console_catch_up(m.console, m.cpu.cycles);
}

void machine_finish_visits(Machine& m) {
    sync_receiver(m, m.cpu.cycles);
    leave_track(m, m.cpu.cycles);
}

void machine_finish_writing(Machine& m) { sync_writer(m, m.cpu.cycles); }

std::vector<int> machine_tracks_written(const Machine& m) {
    std::vector<int> tracks;
    for (size_t t = 0; t < m.drive.tracks_written.size(); t++) {
        if (m.drive.tracks_written[t]) tracks.push_back(static_cast<int>(t));
    }
    return tracks;
}

std::vector<TrackVisit> machine_visits_so_far(const Machine& m) {
    BootWatch watch = m.watch;
    const uint64_t now = m.cpu.cycles;
    watch_leave(watch, now, index_pulses_between(m, watch.visits.back().arrived_cycle, now));
    return watch.visits;
}
