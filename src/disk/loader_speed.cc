// The clock each loader needs, from its speed in the table of loaders.
#include "disk/loader_speed.h"

#include <cmath>

#include "base/units.h"
#include "format/signal_encoder.h"
#include "signal/serial_frame.h"

const LoaderInfo* boot_track_loader(const BootFacts& boot) {
    return boot.mode == BootMode::loader ? &loader_info(boot.loader) : nullptr;
}

// 8-inch: (52 * 256 + 12) cycles per 256 bytes, a byte every 11 / 250000 s:
// 13324 * 250000 / (256 * 11) = 1182883.5, so 1182884 Hz.
uint64_t min_cpu_hz(const BootFacts& boot, DiskFormat format) {
    const LoaderInfo* loader = boot_track_loader(boot);
    if (!loader) return 0;
    const uint64_t cycles_per_page = loader->cycles_per_byte * BYTES_PER_PAGE + loader->cycles_per_page;
    const auto bit_rate = static_cast<uint64_t>(std::llround(default_signal_timing(format).bit_rate));
    const uint64_t numerator = cycles_per_page * bit_rate;
    const uint64_t denominator = BYTES_PER_PAGE * SERIAL_FRAME_BITS;
    return (numerator + denominator - 1) / denominator;
}
