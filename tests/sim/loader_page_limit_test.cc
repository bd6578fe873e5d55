// Each loader's page-count limit, found by booting rather than by reading
// its code: a load header of 13 pages is loaded, one of 14 or more ends
// loading and starts the program (LOADER_PAGE_COUNT_LIMIT). The image
// builder never writes 13 or 14 pages, so only a hand-made track shows it.
#include <gtest/gtest.h>

#include <algorithm>

#include "disk/boot_disk_facts.h"
#include "format/signal_encoder.h"
#include "image/data_tracks.h"
#include "image/geometry.h"
#include "image/image_builder.h"
#include "loader/boot_loader.h"
#include "loader/loader_kind.h"
#include "sim/boot_run.h"
#include "support/temp_dir.h"

namespace {

constexpr uint16_t LOAD = 0x0300;

// An 8-inch disk whose track 1 holds a full track's program (3069 bytes,
// 12 pages) and zeros after it in its 3840-byte slot, with its load
// header's page count changed: 13 pages (3325 bytes) still lie in the slot.
BootReport boot_with_page_count(LoaderKind loader, uint8_t pages, const ProgramBytes& program) {
    const DiskGeometry& g = geometry_for(DiskFormat::full);
    ImageOptions options;
    options.format = DiskFormat::full;
    options.loader = loader;
    options.load_address = LOAD;
    DiskImage image;
    EXPECT_TRUE(allocate_image(g, image));
    build_image(options, g, program, image);
    image.slot(g, 1)[DATA_PAGE_COUNT_OFFSET] = pages;
    SignalLayoutReport layout;
    const DiskSignal signal =
        image_to_signal(g, image.bytes.get(), default_signal_timing(DiskFormat::full), layout);
    return simulate_boot(signal, default_boot_settings(DiskFormat::full));
}

TEST(LoaderPageLimit, ThirteenPagesLoadFourteenEndLoading) {
    static_assert(LOADER_PAGE_COUNT_LIMIT == 14, "the cases below sit on either side of the limit");
    const ProgramBytes program = pattern_bytes(geometry_for(DiskFormat::full).track_payload, 11);
    const struct {
        const char* name;
        uint8_t pages;
        bool loaded;
    } cases[] = {
        {"13 pages: loaded", 13, true},
        {"14 pages: the end", 14, false},
        {"255 pages: the end", 255, false},
    };
    for (const LoaderInfo& loader : LOADER_TABLE) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(loader.name) + ", " + c.name);
            const BootReport report = boot_with_page_count(loader.kind, c.pages, program);
            ASSERT_EQ(report.outcome, BootOutcome::started);
            EXPECT_EQ(report.cpu.pc, LOAD);
            const bool in_memory = std::equal(program.begin(), program.end(), report.memory.begin() + LOAD);
            EXPECT_EQ(in_memory, c.loaded);
        }
    }
}

}  // namespace
