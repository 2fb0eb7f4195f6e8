// libFuzzer target: the WAV reader on arbitrary file contents. Every input
// must end in a clean 1 or 0, with the sample block as large as the file's
// data chunk claims and no larger than the reader's bounds allow.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless.h"
#include "sound/wave.h"

namespace {

std::string& fuzz_path() {
    static std::string path = [] {
        char tmpl[] = "/tmp/sternhatz-fuzz-wave-XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(tmpl);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::headless::reset();
    snd::WaveFormat format{};
    uint32_t block_size = 0;
    uint8_t* block = nullptr;
    int result;
    if (size % 8 == 7) {
        // Now and then the whole way through the file system.
        const std::string& path = fuzz_path();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) std::abort();
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
        result = DSound_Wave_laden(path.c_str(), &format, &block_size, &block);
    } else {
        // Mostly from memory, as DSound_Wave_laden would after opening.
        std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (f == nullptr) return 0;  // fmemopen refuses an empty buffer
        result = DSound_Wave_Format(f, &format) && DSound_Wave_Daten(f, &block_size, &block);
        std::fclose(f);
    }
    if (result == 1) {
        if (block == nullptr || block_size > size + kWaveMaxMissingBytes) std::abort();
        // Touch both ends of the block.
        volatile uint8_t sink = block_size ? block[0] ^ block[block_size - 1] : 0;
        (void)sink;
        std::free(block);
    } else if (plat::headless::message_boxes().empty()) {
        std::abort();  // every failure shows its message
    }
    return 0;
}
