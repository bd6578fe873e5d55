// The 6502 core against Tom Harte's SingleStepTests (a sample of 200 cases per
// documented opcode, in tests/sim/sst with its notice): for each case one
// instruction from a given state must leave the given registers and memory,
// and make exactly the given bus accesses, in order, one per cycle.
#include "sim/cpu6502.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t NAME_BYTES = 10;
constexpr char READ_MARK = 'r';
constexpr char WRITE_MARK = 'w';
constexpr uint64_t START_CYCLE = 1000;  // any start: the accesses carry START_CYCLE, +1, ...

struct CpuState {
    uint16_t pc = 0;
    uint8_t s = 0, a = 0, x = 0, y = 0, p = 0;
    std::vector<std::pair<uint16_t, uint8_t>> ram;
};

struct Access {
    uint16_t address;
    uint8_t value;
    char kind;  // READ_MARK or WRITE_MARK
    uint64_t cycle;
};

bool operator==(const Access& left, const Access& right)
{
    return left.address == right.address && left.value == right.value && left.kind == right.kind &&
           left.cycle == right.cycle;
}

void PrintTo(const Access& access, std::ostream* out)
{
    char text[48];
    std::snprintf(text, sizeof text, "%c $%04X=$%02X in cycle %llu", access.kind, access.address,
                  access.value, static_cast<unsigned long long>(access.cycle));
    *out << text;
}

struct Case {
    std::string name;
    CpuState initial, final;
    std::vector<Access> cycles;  // cycle numbers counted from 0
};

// Reads the cases of one file; false when the bytes end inside a case.
struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;

    uint8_t byte()
    {
        if (at >= bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
    uint16_t word()
    {
        const uint8_t high = byte();
        return static_cast<uint16_t>(high << 8 | byte());
    }
    CpuState state()
    {
        CpuState state;
        state.pc = word();
        state.s = byte();
        state.a = byte();
        state.x = byte();
        state.y = byte();
        state.p = byte();
        for (unsigned n = byte(); n > 0 && ok; n--) {
            const uint16_t address = word();
            state.ram.emplace_back(address, byte());
        }
        return state;
    }
};

std::vector<Case> read_cases(const std::vector<uint8_t>& bytes)
{
    std::vector<Case> cases;
    Reader in{bytes};
    while (in.at < bytes.size() && in.ok) {
        Case c;
        for (size_t i = 0; i < NAME_BYTES; i++) {
            const char ch = static_cast<char>(in.byte());
            if (ch != 0) c.name += ch;
        }
        c.initial = in.state();
        c.final = in.state();
        for (unsigned n = in.byte(), i = 0; i < n && in.ok; i++) {
            const uint16_t address = in.word();
            const uint8_t value = in.byte();
            c.cycles.push_back({address, value, static_cast<char>(in.byte()), i});
        }
        if (in.ok) cases.push_back(c);
    }
    return cases;
}

// 64 KB of RAM that records every access with its cycle; a push is a write.
struct RecordingBus {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);
    std::vector<Access> accesses;
    uint8_t read(uint16_t address, uint64_t cycle)
    {
        accesses.push_back({address, memory[address], READ_MARK, cycle});
        return memory[address];
    }
    void write(uint16_t address, uint8_t value, uint64_t cycle)
    {
        memory[address] = value;
        accesses.push_back({address, value, WRITE_MARK, cycle});
    }
    void push(uint16_t address, uint8_t value, uint64_t cycle) { write(address, value, cycle); }
};

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run_case(const Case& c)
{
    RecordingBus bus;
    for (const auto& [address, value] : c.initial.ram) bus.memory[address] = value;
    Cpu6502 cpu;
    cpu.pc = c.initial.pc;
    cpu.s = c.initial.s;
    cpu.a = c.initial.a;
    cpu.x = c.initial.x;
    cpu.y = c.initial.y;
    cpu.p = c.initial.p;
    cpu.cycles = START_CYCLE;
    const int cycles = cpu_step(cpu, bus);

    std::vector<Access> expected = c.cycles;
    for (Access& access : expected) access.cycle += START_CYCLE;
    EXPECT_EQ(bus.accesses, expected);
    EXPECT_EQ(cycles, static_cast<int>(expected.size()));
    EXPECT_EQ(cpu.cycles, START_CYCLE + expected.size());
    EXPECT_FALSE(cpu.stopped);
    EXPECT_EQ(cpu.pc, c.final.pc);
    EXPECT_EQ(cpu.s, c.final.s);
    EXPECT_EQ(cpu.a, c.final.a);
    EXPECT_EQ(cpu.x, c.final.x);
    EXPECT_EQ(cpu.y, c.final.y);
    EXPECT_EQ(cpu.p, c.final.p);
    for (const auto& [address, value] : c.final.ram) {
        EXPECT_EQ(bus.memory[address], value) << "at $" << std::hex << address;
    }
}

// Every documented opcode has its file, each of its 200 cases passes.
TEST(Cpu6502SingleStep, EveryDocumentedOpcodeMatchesTheChipCycleByCycle)
{
    for (int opcode = 0; opcode < 256; opcode++) {
        if (cpu_mnemonic(static_cast<uint8_t>(opcode)) == nullptr) continue;
        char file[8];
        std::snprintf(file, sizeof file, "%02x.bin", opcode);
        SCOPED_TRACE(file);
        const std::vector<Case> cases = read_cases(file_bytes(std::string(SPIN_SOURCE_DIR) + "/tests/sim/sst/" + file));
        ASSERT_EQ(cases.size(), 200u);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(c.initial.pc + 0, c.cycles.empty() ? -1 : c.cycles[0].address);
            run_case(c);
            if (::testing::Test::HasFailure()) return;  // one case's story is enough to read
        }
    }
}

}  // namespace
