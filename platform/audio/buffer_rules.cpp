// The rules for a sound buffer's format and size, which hold for every
// backend: the game tells the player why a sound was refused in these words.
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/mix_format.h"

namespace snd {

// Works out how long a buffer becomes at the mix rate and decides whether its format and size are
// accepted. buffer_refusal checks the format first, then the size, and returns the first reason
// found; format_playable asks it with the smallest size. mix_frames_for divides by block alignment
// and rate, so both must be nonzero, which the earlier checks ensure.
uint64_t mix_frames_for(const WaveFormat& format, uint64_t bytes) {
    const uint64_t frames = bytes / format.block_align;
    if (format.samples_per_sec == kMixRate) return frames;
    // Rounds up, in 64 bits: 100 frames at 48000 Hz make 91.875, so 92.
    return (frames * kMixRate + format.samples_per_sec - 1) / format.samples_per_sec;
}

std::string buffer_refusal(const WaveFormat& f, uint32_t bytes) {
    const auto n = [](uint64_t v) { return std::to_string(v); };
    if (f.format_tag == kFormatPcm) {
        if (f.bits_per_sample != 8 && f.bits_per_sample != 16 && f.bits_per_sample != 24 &&
            f.bits_per_sample != 32)
            return n(f.bits_per_sample) + "-bit integer samples (8, 16, 24 and 32 bits play)";
    } else if (f.format_tag == kFormatIeeeFloat) {
        if (f.bits_per_sample != 32)
            return n(f.bits_per_sample) + "-bit float samples (only 32-bit float plays)";
    } else {
        return "sample format " + n(f.format_tag) + " (integer PCM and 32-bit float play)";
    }
    if (f.channels != 1 && f.channels != 2)
        return n(f.channels) + " channels (mono and stereo play)";
    if (f.samples_per_sec < kMinRate || f.samples_per_sec > kMaxRate)
        return n(f.samples_per_sec) + " samples per second (" + n(kMinRate) + " to " + n(kMaxRate) +
               " play)";
    // Must come before the size checks, which divide by block_align. Channels and bits are known
    // good here, so a match is at least 1.
    if (f.block_align != f.channels * f.bits_per_sample / 8)
        return "block alignment " + n(f.block_align) + " where channels and bits give " +
               n(f.channels * f.bits_per_sample / 8u);
    if (bytes < kMinBufferBytes) return n(bytes) + " bytes of samples (at least 4)";
    // A little room for the converter's rounding.
    if (bytes > kMaxBufferBytes || mix_frames_for(f, bytes) + 16 > kMaxMixFrames)
        return "about " + n(uint64_t(bytes) / f.block_align / f.samples_per_sec) +
               " seconds long (at most " + n(kMaxMixSeconds) + " play)";
    // Empty means accepted; callers test for that.
    return "";
}

// Four bytes pass the size checks in any accepted format, even at 100 Hz, so only the format can
// cause a refusal.
bool format_playable(const WaveFormat& f) { return buffer_refusal(f, kMinBufferBytes).empty(); }

}  // namespace snd
