// Small 24-bit BMP files of our own, for the tests and benchmarks that need
// images on disk: the two headers, then the rows bottom first, each padded
// to a multiple of four bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

// The bytes of a w x h 24-bit BMP; rgb holds 0xRRGGBB words, top row first.
inline std::vector<unsigned char> bmp24(int w, int h, const std::vector<uint32_t>& rgb) {
    const int row = (w * 3 + 3) & ~3;
    std::vector<unsigned char> f(54 + size_t(row) * h, 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = rgb[size_t(y) * w + x];
            unsigned char* p = &f[54 + size_t(h - 1 - y) * row + x * 3];
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
    return f;
}

// Writes bytes to path; false when the file cannot be written.
inline bool write_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    if (out == nullptr) return false;
    const bool complete = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && complete;
}
