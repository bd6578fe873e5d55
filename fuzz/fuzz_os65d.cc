// Fuzz target: OS-65D's file system on disks that are nearly right. The
// input picks the disk's size, a few patches (offset, value) that damage a
// blank data disk after a file was put on it, and text that is tokenised as
// a BASIC listing (or, refused, put as raw bytes). Then everything the
// commands do: the directory, the check, each file out and as a listing,
// a put and a remove. A tokenised listing is always a BASIC file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk_file.h"
#include "os65d/basic_file.h"
#include "os65d/disk_writer.h"
#include "os65d/file_system.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

constexpr size_t PATCH_SIZE = 4;  // offset high, middle, low; value
constexpr size_t MAX_PATCHES = 16;

void exercise(DiskFile& disk) {
    Os65dDirectory directory;
    std::string why;
    if (!read_directory(disk, directory, why)) {
        require(!why.empty());
        return;
    }
    require(directory.entries.size() == static_cast<size_t>(OS65D_ENTRY_COUNT));
    const std::vector<Os65dProblem> problems = check_file_system(disk, directory);
    for (const Os65dProblem& problem : problems) require(!problem.text.empty());
    for (const Os65dEntry* entry : files_of(directory)) {
        std::vector<uint8_t> bytes;
        if (!read_file_bytes(disk, *entry, bytes, why)) continue;
        std::string listing;
        if (!basic_listing(bytes, listing, why)) require(!why.empty());
    }
    track_runs_text(free_tracks(disk, directory));
    PutRequest request;
    request.stored_name = "FUZZ  ";
    request.bytes.assign(3000, 0xA5);
    PutResult result;
    if (put_file(disk, request, result, why)) {
        require(problems.empty());
        lay_out_changed_tracks(disk, result.changed_tracks);
        require(remove_file(disk, request.stored_name, why) >= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const DiskGeometry& g = geometry_for((data[0] & 1) ? DiskFormat::full : DiskFormat::mini);
    const size_t patches = std::min<size_t>(data[1] % (MAX_PATCHES + 1), (size - 2) / PATCH_SIZE);
    const uint8_t* patch = data + 2;
    const uint8_t* text = patch + patches * PATCH_SIZE;
    const std::string listing(reinterpret_cast<const char*>(text), size - static_cast<size_t>(text - data));

    std::vector<uint8_t> file;
    std::string error;
    if (tokenise_listing(listing, file_track_bytes(g), file, error)) {
        std::string back;
        require(basic_listing(file, back, error));
    } else {
        require(!error.empty());
        file.assign(listing.begin(), listing.end());
    }
    DiskFile disk;
    if (!read_disk_bytes("fuzz.65d", blank_data_disk(g), disk, error)) __builtin_trap();
    PutRequest request;
    request.stored_name = "FILE  ";
    request.bytes = file;
    PutResult result;
    put_file(disk, request, result, error);
    for (size_t i = 0; i < patches; i++, patch += PATCH_SIZE) {
        const size_t offset = (static_cast<size_t>(patch[0]) << 16 | patch[1] << 8 | patch[2]) % disk.image.size();
        disk.image[offset] = patch[3];
    }
    disk.facts = read_image(disk.image.data(), disk.image.size());
    // Some tracks as if a bit stream had given fewer bytes, or errors.
    if (data[0] & 2) {
        disk.kind = DiskFileKind::osi_stream;
        disk.decoded.assign(static_cast<size_t>(g.track_count), TrackDecodeReport{g.track_slot_size, 0, 0});
        for (size_t t = 0; t < disk.decoded.size(); t++) {
            disk.decoded[t].bytes = (data[0] >> 2) == t ? t * 61 % g.track_slot_size : g.track_slot_size;
            disk.decoded[t].parity_errors = (data[0] >> 5) == t ? 1 : 0;
        }
        std::string layout_error;
        disk.kind = DiskFileKind::image;
        lay_out_disk_signal(disk, "fuzz.65d", nullptr, layout_error);
        disk.kind = DiskFileKind::osi_stream;
    }
    exercise(disk);
    return 0;
}
