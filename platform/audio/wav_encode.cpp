/*
 * Lays out a 44-byte header followed by the samples as little-endian 16-bit values, either in one
 * vector or straight to an open stream. Both public functions check the size first, then share the
 * header and sample helpers, so their bytes agree. The sample count is known up front, so the
 * header goes out complete and the stream never needs seeking back.
 */
#include "platform/audio/wav_encode.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/file/little_endian.h"

namespace snd {
namespace {

// 12 bytes of RIFF and form type, 24 of format chunk, 8 of data chunk header.
constexpr size_t kHeaderBytes = 44;
// The RIFF chunk's size counts the form type and both chunk headers too.
constexpr uint64_t kMaxDataBytes = UINT32_MAX - (kHeaderBytes - 8);

void put_tag(uint8_t* p, const char* tag) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(tag[i]);
}

// The caller must have checked data_bytes against kMaxDataBytes, or the RIFF size below wraps.
std::array<uint8_t, kHeaderBytes> header(uint16_t channels, uint32_t rate, uint32_t data_bytes) {
    std::array<uint8_t, kHeaderBytes> h{};
    const uint32_t block_align = channels * 2u;
    put_tag(&h[0], "RIFF");
    plat::write_le(&h[4], uint32_t(kHeaderBytes - 8) + data_bytes, 4);
    put_tag(&h[8], "WAVE");
    put_tag(&h[12], "fmt ");
    plat::write_le(&h[16], 16, 4);
    plat::write_le(&h[20], 1, 2);  // PCM
    plat::write_le(&h[22], channels, 2);
    plat::write_le(&h[24], rate, 4);
    plat::write_le(&h[28], rate * block_align, 4);  // bytes per second
    plat::write_le(&h[32], block_align, 2);
    plat::write_le(&h[34], 16, 2);  // bits per sample
    put_tag(&h[36], "data");
    plat::write_le(&h[40], data_bytes, 4);
    return h;
}

// out needs room for two bytes per sample; -2 is stored as FE FF.
void put_samples(uint8_t* out, std::span<const int16_t> samples) {
    for (size_t i = 0; i < samples.size(); ++i)
        plat::write_le(out + 2 * i, uint16_t(samples[i]), 2);
}

}  // namespace

std::vector<uint8_t> encode_wav16(uint16_t channels, uint32_t rate,
                                  std::span<const int16_t> samples) {
    // Halving the limit instead of doubling the count keeps the test from overflowing.
    if (samples.size() > kMaxDataBytes / 2) return {};
    const auto h = header(channels, rate, uint32_t(samples.size() * 2));
    std::vector<uint8_t> out(kHeaderBytes + samples.size() * 2);
    std::copy(h.begin(), h.end(), out.begin());
    put_samples(out.data() + kHeaderBytes, samples);
    return out;
}

bool write_wav16(std::FILE* f, uint16_t channels, uint32_t rate, std::span<const int16_t> samples) {
    if (samples.size() > kMaxDataBytes / 2) return false;
    const auto h = header(channels, rate, uint32_t(samples.size() * 2));
    bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    constexpr size_t kPiece = 2048;
    uint8_t bytes[kPiece * 2];
    // 5000 samples go out as 2048, 2048 and 904; the first short write ends the loop.
    for (size_t at = 0; ok && at < samples.size(); at += kPiece) {
        const std::span<const int16_t> piece =
            samples.subspan(at, std::min(kPiece, samples.size() - at));
        put_samples(bytes, piece);
        ok = std::fwrite(bytes, 2, piece.size(), f) == piece.size();
    }
    return ok;
}

}  // namespace snd
