// The serial console's registers, the terminal's keys on the way in and
// the program's bytes on the way out.
#include "sim/serial_console.h"

namespace {

uint64_t tick_at(const SerialConsole& console, uint64_t cycle) { return bit_time_at(console.clock, cycle); }

// The user at the terminal types while the program listens (the ACIA out
// of reset), and a key's frame is in the data register once its stop bit
// has been sampled, at the rate the program set.
void receive(SerialConsole& console, Typist& typist, Keyboard& keyboard, uint64_t cycle) {
    if (acia_in_reset(console.acia)) return;
    typist_at_keyboard_read(typist, keyboard, cycle);
    if (!keyboard.serial_pending) return;
    const uint64_t arrival = tick_at(console, keyboard.serial_sent_cycle) + acia_receive_ticks(console.acia);
    if (tick_at(console, cycle) < arrival) return;
    acia_take_byte(console.acia, keyboard.serial_code);
    keyboard.serial_pending = false;
    typist_saw_key(typist, cycle);  // the key's frame is the program's now
}

}  // namespace

SerialConsole serial_console_power_on(uint64_t cpu_hz) {
    SerialConsole console;
    console.clock = BitClock{cpu_hz, CONSOLE_ACIA_CLOCK_HZ};
    console.terminal = terminal_power_on();
    return console;
}

// A byte that waited behind another reaches the terminal when it goes down the line.
void serial_console_catch_up(SerialConsole& console, uint64_t cycle) {
    uint8_t byte = 0;
    if (acia_transmit_next(console.acia, tick_at(console, cycle), byte)) terminal_receive(console.terminal, byte);
}

uint8_t serial_console_read(SerialConsole& console, Typist& typist, Keyboard& keyboard, uint16_t address,
                            uint64_t cycle, uint8_t elsewhere) {
    if (address == CONSOLE_ACIA_BASE + ACIA_CONTROL_STATUS) {
        serial_console_catch_up(console, cycle);
        receive(console, typist, keyboard, cycle);
        return acia_status(console.acia);
    }
    if (address == CONSOLE_ACIA_BASE + ACIA_DATA) {
        receive(console, typist, keyboard, cycle);
        return acia_read_data(console.acia);
    }
    return elsewhere;
}

void serial_console_write(SerialConsole& console, uint16_t address, uint8_t value, uint64_t cycle) {
    serial_console_catch_up(console, cycle);
    const uint64_t now = tick_at(console, cycle);
    if (address == CONSOLE_ACIA_BASE + ACIA_CONTROL_STATUS) {
        acia_write_control(console.acia, value, now);
    } else if (address == CONSOLE_ACIA_BASE + ACIA_DATA) {
        if (acia_write_data(console.acia, value, now)) terminal_receive(console.terminal, value);
    }
}
