// How fast the 6502 core runs on its own, on flat RAM: emulated cycles per
// second of host time for a sieve of our own (its source is sieve.s beside
// this file) and, where ../shared holds it, Klaus Dormann's functional test.
// A measurement to run by hand, not a test.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/cpu6502.h"

namespace {

// The CPU's bus with nothing on it but 64 KB of RAM.
struct FlatBus {
    std::array<uint8_t, 0x10000> memory{};
    uint8_t read(uint16_t address, uint64_t) { return memory[address]; }
    void write(uint16_t address, uint8_t value, uint64_t) { memory[address] = value; }
    void push(uint16_t address, uint8_t value, uint64_t) { memory[address] = value; }
};

// sieve.s assembled by ca65 at $0200 (the listing's bytes, in order).
constexpr uint16_t SIEVE_ORIGIN = 0x0200;
constexpr uint16_t SIEVE_TRAP = 0x0267;   // done: jmp done
constexpr uint16_t SIEVE_COUNT = 0x0014;  // the 16-bit count of primes
constexpr unsigned PRIMES_BELOW_8192 = 1028;
constexpr uint64_t SIEVE_CYCLE_LIMIT = 100000000;  // far more than it takes
constexpr uint8_t SIEVE[] = {
    0xA9, 0x00, 0x85, 0x12, 0xA8, 0xA2, 0x20, 0x86, 0x13, 0x91, 0x12, 0xC8, 0xD0, 0xFB, 0xE8, 0xE0,
    0x40, 0xD0, 0xF4, 0x85, 0x14, 0x85, 0x15, 0xA9, 0x02, 0x85, 0x10, 0xA9, 0x20, 0x85, 0x11, 0xB1,
    0x10, 0xD0, 0x38, 0xE6, 0x14, 0xD0, 0x02, 0xE6, 0x15, 0xA5, 0x10, 0x85, 0x16, 0xA5, 0x11, 0x38,
    0xE9, 0x20, 0x85, 0x17, 0x18, 0xA5, 0x10, 0x65, 0x16, 0x85, 0x12, 0xA5, 0x11, 0x65, 0x17, 0x85,
    0x13, 0xA5, 0x13, 0xC9, 0x40, 0xB0, 0x14, 0xA9, 0x01, 0x91, 0x12, 0x18, 0xA5, 0x12, 0x65, 0x16,
    0x85, 0x12, 0xA5, 0x13, 0x65, 0x17, 0x85, 0x13, 0x4C, 0x41, 0x02, 0xE6, 0x10, 0xD0, 0x02, 0xE6,
    0x11, 0xA5, 0x11, 0xC9, 0x40, 0xD0, 0xB8, 0x4C, 0x67, 0x02,
};

// The functional test image and where it ends well (see ../shared/fixtures/cpu/README.md).
constexpr uint16_t FUNCTIONAL_ORIGIN = 0x0400;
constexpr uint16_t FUNCTIONAL_SUCCESS = 0x3469;
constexpr uint64_t FUNCTIONAL_CYCLES = 96241367;  // with one run of the trap's JMP *
constexpr uint64_t TRAP_JUMP_CYCLES = 3;          // the run stops before it

// Runs from pc until the CPU stops, reaches the trap or has run for limit cycles.
void run_to_trap(Cpu6502& cpu, FlatBus& bus, const CpuBreakpoints& trap, uint64_t limit)
{
    cpu_run(cpu, bus, limit, trap);
}

std::unique_ptr<CpuBreakpoints> breakpoint_at(uint16_t address)
{
    auto breakpoints = std::make_unique<CpuBreakpoints>();
    cpu_break_at(*breakpoints, address, 1);
    return breakpoints;
}

void cpu_sieve(benchmark::State& state)
{
    FlatBus bus;
    const auto trap = breakpoint_at(SIEVE_TRAP);
    uint64_t cycles = 0;
    for (auto _ : state) {
        std::copy(std::begin(SIEVE), std::end(SIEVE), bus.memory.begin() + SIEVE_ORIGIN);
        Cpu6502 cpu;
        cpu.pc = SIEVE_ORIGIN;
        run_to_trap(cpu, bus, *trap, SIEVE_CYCLE_LIMIT);
        cycles += cpu.cycles;
        const unsigned count = bus.memory[SIEVE_COUNT] | bus.memory[SIEVE_COUNT + 1] << 8;
        if (cpu.pc != SIEVE_TRAP || count != PRIMES_BELOW_8192) state.SkipWithError("the sieve went wrong");
    }
    state.counters["emulated_cycles_per_second"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

std::vector<uint8_t> functional_test_image()
{
    std::ifstream in(std::string(SPIN_SOURCE_DIR) + "/../shared/fixtures/cpu/6502_functional_test.bin",
                     std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void cpu_functional_test(benchmark::State& state)
{
    const std::vector<uint8_t> image = functional_test_image();
    if (image.size() != 0x10000) {
        state.SkipWithError("../shared/fixtures/cpu/6502_functional_test.bin is absent");
        return;
    }
    FlatBus bus;
    const auto trap = breakpoint_at(FUNCTIONAL_SUCCESS);
    uint64_t cycles = 0;
    for (auto _ : state) {
        std::copy(image.begin(), image.end(), bus.memory.begin());
        Cpu6502 cpu;
        cpu.pc = FUNCTIONAL_ORIGIN;
        run_to_trap(cpu, bus, *trap, FUNCTIONAL_CYCLES);
        cycles += cpu.cycles;
        if (cpu.pc != FUNCTIONAL_SUCCESS || cpu.cycles != FUNCTIONAL_CYCLES - TRAP_JUMP_CYCLES) {
            state.SkipWithError("the functional test failed");
        }
    }
    state.counters["emulated_cycles_per_second"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(cpu_sieve)->Unit(benchmark::kMillisecond);
BENCHMARK(cpu_functional_test)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
