// The video writer of a runner built without FFmpeg's libraries (the Windows
// and arm64 runners, or a machine without them): --video says so.
#include "tools/headless/runner_video.h"

bool video_available() { return false; }

bool video_open(const VideoOptions&, uint32_t, uint32_t, uint32_t, std::string* error) {
    *error =
        "--video: this runner was built without FFmpeg's libraries (libavformat, libavcodec, "
        "libswscale, libswresample), so it writes no video";
    return false;
}

void video_frame(uint32_t, uint32_t, bool, uint32_t) {}

bool video_close(std::string*) { return true; }
