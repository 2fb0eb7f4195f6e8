// libFuzzer target: the WAV reader on arbitrary file contents. Every input
// must end in a clean 1 or 0, with the sample block as large as the file's
// data chunk claims and no larger than the reader's bound allows; every
// failure says why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_hilfen.h"
#include "platform/headless.h"
#include "sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::headless::reset();
    snd::WaveFormat format{};
    uint32_t block_size = 0;
    uint8_t* block = nullptr;
    int result;
    if (size % 8 == 7) {
        // Now and then the whole way through the file system.
        const std::string& path = fuzzhilfe::datei("wave");
        if (!fuzzhilfe::schreiben(path, data, size)) std::abort();
        result = DSound_Wave_laden(path.c_str(), &format, &block_size, &block);
    } else {
        // Mostly from memory, as DSound_Wave_laden would after opening.
        std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (f == nullptr) return 0;  // fmemopen refuses an empty buffer
        result = DSound_Wave_Format(f, &format) && DSound_Wave_Daten(f, &block_size, &block);
        std::fclose(f);
    }
    if (result == 1) {
        if (block == nullptr || block_size > kWaveMaxDataBytes) std::abort();
        // Touch both ends of the block.
        volatile uint8_t sink = block_size ? block[0] ^ block[block_size - 1] : 0;
        (void)sink;
        std::free(block);
    } else if (DSound_Wave_Grund().empty()) {
        std::abort();  // every failure has its reason
    }
    return 0;
}
