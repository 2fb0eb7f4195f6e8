// Images on disk for the tests and benchmarks, written by the platform
// layer's BMP writer, and the plain file writer under it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/gfx/bmp_encode.h"

// Writes bytes to path; false when the file cannot be written.
inline bool write_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    if (out == nullptr) return false;
    const bool complete =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && complete;
}

// Writes a w x h 24-bit BMP; rgb holds 0xRRGGBB words, top row first. False
// when the file cannot be written.
inline bool write_bmp24(const std::filesystem::path& path, uint32_t w, uint32_t h,
                        const std::vector<uint32_t>& rgb) {
    const std::vector<unsigned char> bytes = gfx::encode_bmp24(w, h, rgb);
    return !bytes.empty() && write_file(path, bytes);
}
