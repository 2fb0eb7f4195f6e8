// Headless sound output: the shared mixer, driven by the virtual clock's
// frame hook, mixing into memory.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/audio/backend.h"
#include "platform/audio/soft/mixer.h"
#include "platform/audio/wav_encode.h"
#include "platform/file/file.h"
#include "platform/headless.h"

namespace snd {

namespace {

struct Output {
    bool open = false;
    // Each opening registers a frame hook of its own; hooks of earlier
    // openings that the window services still hold see a stale generation and
    // do nothing.
    uintptr_t generation = 0;
    uint64_t ms_mixed = 0;      // since the output opened
    uint64_t frames_mixed = 0;  // since the output opened
    std::vector<int16_t> capture;
    plat::headless::AudioTap tap = nullptr;
    void* tap_context = nullptr;
    std::vector<int16_t> tapped;  // what the tap sees of one mix
};

Output& output() {
    static Output o;
    return o;
}

void on_frame(uint32_t /*frame*/, void* context) {
    const Output& o = output();
    if (!o.open || reinterpret_cast<uintptr_t>(context) != o.generation) return;
    if (!plat::headless::config().audio.pump_mixes) return;
    plat::headless::mix_ms(plat::headless::config().window.tick_step);
}

}  // namespace

namespace backend {

bool open() {
    Output& o = output();
    ++o.generation;
    if (!plat::headless::add_frame_hook(on_frame, reinterpret_cast<void*>(o.generation)))
        return false;
    o.open = true;
    o.ms_mixed = 0;
    o.frames_mixed = 0;
    return true;
}

void close() {
    Output& o = output();
    o.open = false;
    plat::headless::remove_frame_hook(on_frame, reinterpret_cast<void*>(o.generation));
}

void lock() {}
void unlock() {}

}  // namespace backend

}  // namespace snd

namespace plat::headless {

using snd::kMixRate;
using snd::mixer;
using snd::Output;
using snd::output;
using snd::write_wav16;

const std::vector<int16_t>& audio_capture() { return output().capture; }

void detail::reset_audio_capture() {
    std::vector<int16_t>().swap(output().capture);
    output().tap = nullptr;
    output().tap_context = nullptr;
}

void set_audio_tap(AudioTap tap, void* context) {
    output().tap = tap;
    output().tap_context = context;
}

void mix_frames(uint64_t frames) {
    Output& o = output();
    if (!o.open) return;
    o.frames_mixed += frames;
    const size_t captured = o.capture.size() / 2;
    const uint64_t room = config().audio.capture
                              ? kMaxCaptureFrames - std::min<size_t>(captured, kMaxCaptureFrames)
                              : 0;
    const uint32_t record = static_cast<uint32_t>(std::min<uint64_t>(frames, room));
    if (o.tap != nullptr) {
        // Everything is summed for the tap, in pieces of at most a second.
        uint64_t left = frames;
        uint64_t kept = record;
        while (left > 0) {
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(left, kMixRate));
            o.tapped.resize(size_t(piece) * 2);
            mixer().mix(o.tapped.data(), piece);
            const uint32_t keep = static_cast<uint32_t>(std::min<uint64_t>(kept, piece));
            o.capture.insert(o.capture.end(), o.tapped.begin(), o.tapped.begin() + keep * 2);
            o.tap(o.tapped.data(), piece, o.tap_context);
            left -= piece;
            kept -= keep;
        }
        return;
    }
    if (record > 0) {
        o.capture.resize(o.capture.size() + size_t(record) * 2);
        mixer().mix(o.capture.data() + captured * 2, record);
    }
    // What is not kept is not summed either: the voices just move on.
    mixer().skip(frames - record);
}

void mix_ms(uint32_t ms) {
    Output& o = output();
    if (!o.open) return;
    o.ms_mixed += ms;
    // Whole frames up to the new time; the fractions carry over.
    mix_frames(o.ms_mixed * kMixRate / 1000 - o.frames_mixed);
}

bool audio_output_open() { return output().open; }

bool write_audio_capture_wav(const char* path) {
    if (path == nullptr) return false;
    std::FILE* f = plat::file_open_write(path);
    if (f == nullptr) {
        std::fprintf(stderr, "%s: cannot write: %s\n", path,
                     plat::file_error_text(errno, true).c_str());
        return false;
    }
    const bool written = write_wav16(f, 2, kMixRate, output().capture);
    const bool ok = written && !std::ferror(f);
    if (std::fclose(f) != 0 || !ok) {
        // A half-written file goes (it is a regular file of ours).
        std::remove(path);
        return false;
    }
    return true;
}

}  // namespace plat::headless
