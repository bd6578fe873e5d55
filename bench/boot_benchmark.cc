// How fast the simulated machine runs: a whole 5.25-inch boot of a 36000-byte
// program and of the largest one a disk holds (48568 bytes at $0200),
// reported as emulated CPU cycles per second of host time and as times real
// time (emulated seconds per host second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "image/image_options.h"
#include "image/geometry.h"
#include "image/image_builder.h"
#include "disk/boot_disk_facts.h"
#include "sim/boot_run.h"
#include "format/signal_encoder.h"

namespace {

DiskSignal benchmark_disk(size_t program_size, int32_t load_address) {
    const DiskGeometry& geometry = geometry_for(DiskFormat::mini);
    ImageOptions options;
    options.load_address = load_address;
    ProgramBytes program(program_size);
    for (size_t i = 0; i < program.size(); i++) program[i] = static_cast<uint8_t>(i * 7 + i / 251);
    DiskImage image;
    allocate_image(geometry, image);
    build_image(options, geometry, program, image);
    SignalLayoutReport layout;
    return image_to_signal(geometry, image.bytes.get(), default_signal_timing(geometry.format), layout);
}

void full_boot(benchmark::State& state) {
    const DiskSignal disk = benchmark_disk(static_cast<size_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const BootSettings settings = default_boot_settings(disk.format);
    uint64_t cycles = 0;
    for (auto _ : state) {
        const BootReport report = simulate_boot(disk, settings);
        if (report.outcome != BootOutcome::started) state.SkipWithError("the benchmark disk did not boot");
        cycles += report.end_cycle;
        benchmark::DoNotOptimize(report.end_cycle);
    }
    state.counters["emulated_cycles_per_second"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.counters["times_real_time"] = benchmark::Counter(
        static_cast<double>(cycles) / static_cast<double>(settings.cpu_hz), benchmark::Counter::kIsRate);
}

}  // namespace

// 36000 bytes at $0300: 18 data tracks; 48568 bytes at $0200: every data track full.
BENCHMARK(full_boot)->Args({36000, 0x0300})->Args({48568, 0x0200})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
