// The constant geometry table, one row per disk format.
#include "image/geometry.h"

#include <initializer_list>

namespace {

// 40 tracks of $900 = 2304 bytes; a sector of 8 pages holds 2048 - 3 = 2045 program bytes;
// directory on track 12.
constexpr DiskGeometry MINI_GEOMETRY = {
    DiskFormat::mini, 40, 39, 0x900, 40 * 0x900, 8, 8 * BYTES_PER_PAGE - 3, 12, 40, "5.25-inch",
};

// 77 tracks of $F00 = 3840 bytes; 12 pages give 3072 - 3 = 3069 program bytes; directory on track
// 8.
constexpr DiskGeometry FULL_GEOMETRY = {
    DiskFormat::full, 77, 76, 0xF00, 77 * 0xF00, 12, 12 * BYTES_PER_PAGE - 3, 8, 77, "8-inch",
};

static_assert(MINI_GEOMETRY.image_size == 92160, "5.25-inch image size");
static_assert(FULL_GEOMETRY.image_size == 295680, "8-inch image size");
// (39 - 2) * 2045 = 75665 and (76 - 2) * 3069 = 227106.
static_assert(max_input_loader(MINI_GEOMETRY) == 75665, "5.25-inch loader limit");
static_assert(max_input_loader(FULL_GEOMETRY) == 227106, "8-inch loader limit");

}  // namespace

const DiskGeometry& geometry_for(DiskFormat format) {
    // Any format but full gets the 5.25-inch geometry.
    return format == DiskFormat::full ? FULL_GEOMETRY : MINI_GEOMETRY;
}

const DiskGeometry* geometry_for_image_size(uint64_t size) {
    // Only an exact size matches: 92160 or 295680 bytes; anything else is nullptr.
    for (const DiskGeometry* g : {&MINI_GEOMETRY, &FULL_GEOMETRY}) {
        if (size == g->image_size) return g;
    }
    return nullptr;
}
