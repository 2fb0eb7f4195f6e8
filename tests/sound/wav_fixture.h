// Small WAV files for the sound tests, built chunk by chunk so that tests
// can put chunks in any order, lie about sizes or leave parts out.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace wavfix {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void put32(Bytes& b, uint32_t v) {
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}

inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// One chunk: id, the declared size (the real data length unless given), the
// data, and a pad byte after odd-sized data.
inline Bytes chunk(const char* id, const Bytes& data, int64_t declared = -1) {
    Bytes b(id, id + 4);
    put32(b, declared < 0 ? uint32_t(data.size()) : uint32_t(declared));
    append(b, data);
    if (data.size() % 2 == 1) b.push_back(0);
    return b;
}

// The RIFF form around the given chunks.
inline Bytes riff(const Bytes& chunks, const char* form = "WAVE", int64_t declared = -1) {
    Bytes b{'R', 'I', 'F', 'F'};
    put32(b, declared < 0 ? uint32_t(4 + chunks.size()) : uint32_t(declared));
    b.insert(b.end(), form, form + 4);
    append(b, chunks);
    return b;
}

// The data of a format chunk; 16 bytes (no extra size) or 18.
inline Bytes fmt_data(uint16_t channels, uint32_t rate, uint16_t bits, bool with_extra = true,
                      uint16_t tag = 1) {
    Bytes b;
    const uint16_t align = uint16_t(channels * bits / 8);
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    if (with_extra) put16(b, 0);
    return b;
}

inline Bytes pcm16(const std::vector<int16_t>& samples) {
    Bytes b;
    for (int16_t s : samples) put16(b, uint16_t(s));
    return b;
}

// A plain 16-bit WAV of the samples.
inline Bytes wav16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
    Bytes c = chunk("fmt ", fmt_data(channels, rate, 16));
    append(c, chunk("data", pcm16(samples)));
    return riff(c);
}

inline void write_file(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A fresh directory under the system's temp folder, removed again at the end.
class TempDir {
public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "sternhatz-snd-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace wavfix
