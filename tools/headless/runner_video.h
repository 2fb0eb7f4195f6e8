// The runner's video: --video FILE turns a replay into a film of its frames
// and its mixed sound, at a constant 60 frames a second of the recorded
// clock. Built with FFmpeg's libraries where they are found; without them
// video_open says so.
#pragma once

#include <cstdint>
#include <string>

struct VideoOptions {
    std::string path;    // empty: no video
    uint32_t scale = 1;  // each game pixel becomes scale x scale pixels
    // Only the game frames first to last are filmed; the film's time starts
    // at the first one's clock.
    uint32_t first = 1;
    uint32_t last = UINT32_MAX;
};

// Whether this runner was built with a video writer.
bool video_available();

// Before the run: makes the file for a picture of width x height game pixels
// and chooses the codecs by the file name's extension (.mkv lossless FFV1
// with 16-bit PCM, .webm VP9 with Opus, .mp4 H.264 with AAC). last_frame is
// the replay's last frame, for the progress line. False with *error, and no
// file left behind, for an unknown extension or a codec or container this
// machine lacks.
bool video_open(const VideoOptions& options, uint32_t width, uint32_t height, uint32_t last_frame,
                std::string* error);

// After each frame's present: the frame that is now shown, the game's clock
// in it and, when has_next, the clock the next frame will read first. The
// frames the video shows up to that moment are written, and the sound of
// the frame's time is mixed.
void video_frame(uint32_t frame, uint32_t clock, bool has_next, uint32_t next_clock);

// After the last frame: the last picture gets its time, the encoders are
// drained and the file is closed. False with *error when writing failed
// (the file is then removed).
bool video_close(std::string* error);
