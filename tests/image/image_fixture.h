// Builds images in memory for the pass tests.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image_options.h"
#include "image/image_builder.h"
#include "support/temp_dir.h"

// exec -1: none given, the loader jumps to the load address.
inline ImageOptions loader_options(DiskFormat format, uint16_t load, int32_t exec = -1) {
    ImageOptions options;
    options.format = format;
    options.load_address = load;
    // A negative exec leaves has_exec false; the cast below then stores -1 as 0xFFFF.
    options.has_exec = exec >= 0;
    options.exec_address = static_cast<uint16_t>(exec);
    return options;
}

inline std::vector<uint8_t> build(const ImageOptions& options, const Bytes& program) {
    const DiskGeometry& g = geometry_for(options.format);
    DiskImage image;
    // A failed allocation yields an empty vector, which a caller's size check then catches.
    if (!allocate_image(g, image)) return {};
    build_image(options, g, program, image);
    // Copies exactly image.size bytes out of the image's buffer into a vector the caller owns.
    return std::vector<uint8_t>(image.bytes.get(), image.bytes.get() + image.size);
}

inline std::vector<uint8_t> label_bytes(const char* text) {
    // The terminating NUL is not copied.
    return std::vector<uint8_t>(text, text + std::char_traits<char>::length(text));
}
