// Temporary directories and whole-file helpers for tests.
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// mkdtemp fills in the six X's of the mutable buffer in place, so path_ is read from pattern after
// the call and names the directory actually made.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "spin-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
}

// The error_code overload keeps the destructor from throwing when removal fails.
TempDir::~TempDir() {
    std::error_code error;
    // Tests may leave read-only entries behind; removal is best effort.
    fs::remove_all(path_, error);
}

// directory_iterator skips "." and "..", and sorting makes the order independent of the
// filesystem, so tests can compare against a fixed list.
std::vector<std::string> TempDir::listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ASSERT_TRUE in a void helper leaves only this helper on failure; the calling test carries on
// with the failure recorded.
void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// symlink_status counts a dangling symlink as present; with error_code, a missing path gives false
// rather than an exception.
bool file_exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Example: start_address 0x1200 writes 4C 00 12 at start_offset, low byte first; any of the three
// bytes at or past n is left out.
Bytes runnable_pattern(size_t n, uint32_t seed, uint16_t start_address, size_t start_offset) {
    constexpr uint8_t JMP_ABSOLUTE = 0x4C;
    Bytes bytes = pattern_bytes(n, seed);
    const uint8_t loop[] = {JMP_ABSOLUTE, static_cast<uint8_t>(start_address & 0xFF), static_cast<uint8_t>(start_address >> 8)};
    for (size_t i = 0; i < sizeof loop && start_offset + i < n; i++) bytes[start_offset + i] = loop[i];
    return bytes;
}

// Each byte is bits 16 to 23 of the next state, so the same seed always gives the same bytes.
Bytes pattern_bytes(size_t n, uint32_t seed) {
    Bytes bytes(n);
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; i++) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}
