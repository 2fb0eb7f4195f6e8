// The headless sound output: the mixer runs in virtual time, tick_step
// milliseconds of sound at the start of every frame's pump (882 frames at
// 44100 Hz for 20 ms), from the moment the sound object is created until it
// is released; what it mixes is kept in memory when a capture was asked for.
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

// Empties the capture. With record, everything mixed from now on is kept;
// without it (the state at start-up) nothing is kept and the voices only move
// on, in no time however long the frames are.
void reset_capture(bool record = true);

// Mixes ms milliseconds now, as a frame's pump does; does nothing while no
// sound object exists. For tests that run the mixer without a frame loop.
void advance_ms(uint32_t ms);

// Mixes exactly frames frames now (same conditions as advance_ms).
void advance_frames(uint64_t frames);

// Whether a sound object (an open output) exists.
bool output_open();

}  // namespace snd::headless
