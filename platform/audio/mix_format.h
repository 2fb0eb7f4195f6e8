// What the sound interface and its mixer share: the 18-byte format record of
// a WAV file's format chunk, the formats a buffer may have, the mix format,
// and the scales of volume and pan.
#pragma once

#include <cstdint>

namespace snd {

// The 18-byte format record of a WAV file's format chunk, field for field.
#pragma pack(push, 2)
struct WaveFormat {
    uint16_t format_tag;  // 1 = PCM
    uint16_t channels;
    uint32_t samples_per_sec;
    uint32_t avg_bytes_per_sec;
    uint16_t block_align;  // bytes per sample frame, all channels
    uint16_t bits_per_sample;
    uint16_t extra_size;  // meaningless for PCM
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatIeeeFloat = 3;
// A format chunk of this tag names its real format in a sub-format further
// on; the WAV reader hands back that format instead.
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Accepted buffers: integer PCM of 8, 16, 24 or 32 bits or 32-bit float, 1 or
// 2 channels, 100 to 200000 samples per second, block alignment = channels *
// bits / 8, 4 bytes up to kMaxBufferBytes, and at most kMaxMixFrames (ten
// minutes) once converted to the mix rate, which is 16-bit stereo at kMixRate.
constexpr uint32_t kMinBufferBytes = 4;
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;
constexpr uint32_t kMixRate = 44100;
constexpr uint32_t kMaxMixSeconds = 600;
constexpr uint32_t kMaxMixFrames = kMixRate * kMaxMixSeconds;  // about 100 MiB of mix

// Mix frames a buffer of bytes in this (playable) format becomes.
uint64_t mix_frames_for(const WaveFormat& format, uint64_t bytes);

// Pan and volume, hundredths of a decibel. Volume is an attenuation from 0
// (full) down to -10000 (silence); pan runs from -10000 (left only) to 10000
// (right only) and attenuates the other channel by its amount.
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanCenter = 0;
constexpr int32_t kPanRight = 10000;

}  // namespace snd
