// What spindisk make's proof costs: the whole road (read, build, read back,
// boot on the simulated machine, encode) for a small program and for one of
// ten data tracks, with and without the boot. A measurement to run by hand.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "make/make_disk.h"

namespace {

void make(benchmark::State& state) {
    std::vector<uint8_t> program(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < program.size(); i++) program[i] = static_cast<uint8_t>(i * 7 + i / 251);
    MakeOptions options;
    options.input_name = "program";
    options.input_format = InputFormat::raw;
    options.has_load = true;
    options.load_address = static_cast<uint16_t>(state.range(2));
    options.verify = state.range(1) != 0;
    for (auto _ : state) {
        const MakeResult result = make_disk(program.data(), program.size(), options);
        if (result.status != MakeStatus::ok) state.SkipWithError("the benchmark disk was refused");
        benchmark::DoNotOptimize(result.output.data());
    }
}

}  // namespace

// Arguments: program bytes, verify (boot) or not, load address. 705 bytes:
// cc65's "hello"; 20450 bytes: ten full data tracks; 48568 bytes at $0200:
// the largest program a 5.25-inch disk holds.
BENCHMARK(make)
    ->Args({705, 1, 0x0300})
    ->Args({705, 0, 0x0300})
    ->Args({20450, 1, 0x0300})
    ->Args({48568, 1, 0x0200})
    ->Args({48568, 0, 0x0200})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
