// The headless sound output: the mixer runs in virtual time, tick_step
// milliseconds of sound at the start of every frame's pump (882 frames at
// 44100 Hz for 20 ms), from the moment the sound object is created until it
// is released, and everything it mixes is kept in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace snd::headless {

// Everything mixed so far, 16-bit stereo at 44100 Hz, interleaved left,
// right. Recording stops after kMaxCaptureFrames; mixing goes on.
const std::vector<int16_t>& capture();
constexpr uint32_t kMaxCaptureFrames = 44100u * 60u * 10u;  // ten minutes

// Writes the capture as a 16-bit stereo 44100 Hz WAV file. False (and no
// file) when it cannot be written.
bool write_capture_wav(const char* path);

// Empties the capture.
void reset_capture();

// Mixes ms milliseconds now, as a frame's pump does; does nothing while no
// sound object exists. For tests that run the mixer without a frame loop.
void advance_ms(uint32_t ms);

// Mixes exactly frames frames now (same conditions as advance_ms).
void advance_frames(uint32_t frames);

// Whether a sound object (an open output) exists.
bool output_open();

}  // namespace snd::headless
