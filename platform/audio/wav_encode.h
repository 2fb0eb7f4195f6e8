// Writing 16-bit PCM WAV files: the headless backend's audio capture and the
// content generator's sounds both come from here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace snd {

// The bytes of a RIFF WAVE file of 16-bit PCM: the canonical 16-byte "fmt "
// chunk, then the "data" chunk of the samples (interleaved, little-endian).
// Empty when the samples would not fit the chunk's 32-bit size.
std::vector<uint8_t> encode_wav16(uint16_t channels, uint32_t rate,
                                  std::span<const int16_t> samples);

// The same file written to f piece by piece, for captures too large to hold
// twice. False when the samples do not fit a WAV file or a write fails.
bool write_wav16(std::FILE* f, uint16_t channels, uint32_t rate, std::span<const int16_t> samples);

}  // namespace snd
