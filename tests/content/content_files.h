// Shared helpers of the content tests: where the committed data files are
// and how to read them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace content_test {

inline std::string data_dir() { return std::string(STERNHATZ_SOURCE_DIR) + "/data"; }

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f),
                                std::istreambuf_iterator<char>());
}

inline bool file_exists(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return static_cast<bool>(f);
}

inline uint32_t u16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8);
}
inline uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return u16(b, at) | (u16(b, at + 2) << 16);
}
inline int32_t s32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(u32(b, at));
}

// Every file that the generator writes into data/, in the order of the
// texture table, then the sounds and the levels.
inline const std::vector<std::string>& generated_files() {
    static const std::vector<std::string> files = {
        "Bild1.bmp",  "Bild4.bmp",  "Bild10.bmp", "Bild11.bmp",   "Bild12.bmp", "Bild20.bmp",
        "Bild23.bmp", "Bild30.bmp", "Bild45.bmp", "Bild48.bmp",   "Bild18.bmp", "Bild14.bmp",
        "Bild16.bmp", "sun.bmp",    "Bild64.bmp", "fireball.bmp", "sound0.wav", "sound1.wav",
        "sound2.wav", "level1.txt", "level2.txt", "level3.txt"};
    return files;
}

}  // namespace content_test
