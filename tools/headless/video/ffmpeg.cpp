// The video writer over FFmpeg's libraries: the presented frames, widened to
// 8 bits a channel and scaled by whole pixels, and the mixed sound, encoded
// by the codecs the file name's extension chooses.
//
// Timing: video frame k stands for the moment k/60 s after the first
// frame's clock, and shows the game frame that was current then (the last
// one whose clock had come). A game frame is known to end only when the next
// one comes with its clock, so the picture of the last frame is held until
// then. The sound is mixed by the same clock: after each frame, as many
// milliseconds as its clock moved on, so a sound the frame started begins
// in the video with the picture that shows why.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/audio/mix_format.h"
#include "platform/file/file.h"
#include "platform/gfx/pixel.h"
#include "platform/headless.h"
#include "tools/headless/runner_video.h"

namespace {

constexpr int kVideoRate = 60;
// A longer stop of the recorded clock (the recording machine slept, say)
// is shown for this long, so that a replay cannot ask for hours of one still.
constexpr uint32_t kLongestHoldMs = 10000;

struct Format {
    const char* extension;
    const char* container;
    const char* video_codec;
    const char* audio_codec;
};

const Format kFormats[] = {
    {".mkv", "matroska", "ffv1", "pcm_s16le"},  // lossless: every pixel and sample as played
    {".webm", "webm", "libvpx-vp9", "libopus"},
    {".mp4", "mp4", "libx264", "aac"},
};

struct Writer {
    bool open = false;
    std::string path;
    uint32_t scale = 1;
    uint32_t first_frame = 1;  // the stretch filmed
    uint32_t last_frame_filmed = UINT32_MAX;
    bool skipping = false;  // the sound is mixed, and not kept, before the stretch
    uint32_t width = 0;     // game pixels
    uint32_t height = 0;
    uint32_t final_frame = 0;  // the last frame to film, for the progress line
    AVFormatContext* container = nullptr;
    std::FILE* file = nullptr;  // what the container writes into
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    SwsContext* convert = nullptr;
    SwrContext* resample = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* picture = nullptr;  // in the encoder's format
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    std::vector<uint32_t> wide;  // the held picture, 0x00RRGGBB, scaled
    bool have_picture = false;
    int64_t video_frames = 0;   // written so far
    int64_t audio_samples = 0;  // at the encoder's rate, sent so far
    uint64_t elapsed_ms = 0;    // since the first frame's clock
    uint64_t sound_frames = 0;  // of the mixer's, at its rate, taken so far
    uint32_t last_clock = 0;
    uint32_t last_step = 0;
    bool first = true;
    bool failed = false;
    std::string error;
    int progress_step = -1;
};

Writer g_writer;

std::string av_message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void fail(Writer& w, const std::string& message) {
    if (w.failed) return;
    w.failed = true;
    w.error = message;
}

// Hands what the encoder has ready to the container.
void drain(Writer& w, AVCodecContext* codec, AVStream* stream) {
    for (;;) {
        const int got = avcodec_receive_packet(codec, w.packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        if (got < 0) return fail(w, "encoding failed: " + av_message(got));
        av_packet_rescale_ts(w.packet, codec->time_base, stream->time_base);
        w.packet->stream_index = stream->index;
        const int written = av_interleaved_write_frame(w.container, w.packet);
        if (written < 0) return fail(w, "writing failed: " + av_message(written));
    }
}

void encode(Writer& w, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (w.failed) return;
    const int sent = avcodec_send_frame(codec, frame);
    if (sent < 0) return fail(w, "encoding failed: " + av_message(sent));
    drain(w, codec, stream);
}

void write_picture(Writer& w) {
    const int ready = av_frame_make_writable(w.picture);
    if (ready < 0) return fail(w, "out of memory: " + av_message(ready));
    const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(w.wide.data())};
    const int strides[1] = {static_cast<int>(w.width * w.scale * 4)};
    sws_scale(w.convert, planes, strides, 0, static_cast<int>(w.height * w.scale), w.picture->data,
              w.picture->linesize);
    w.picture->pts = w.video_frames++;
    encode(w, w.video, w.video_stream, w.picture);
}

// Sends the fifo's whole encoder frames; at the end (flush) also the rest.
void send_sound(Writer& w, bool flush) {
    const int size = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
    while (!w.failed &&
           (av_audio_fifo_size(w.fifo) >= size || (flush && av_audio_fifo_size(w.fifo) > 0))) {
        const int take = std::min(size, av_audio_fifo_size(w.fifo));
        const bool small_last = w.audio->frame_size == 0 ||
                                (w.audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        av_frame_unref(w.sound);
        w.sound->nb_samples = small_last ? take : size;
        w.sound->format = w.audio->sample_fmt;
        w.sound->sample_rate = w.audio->sample_rate;
        av_channel_layout_copy(&w.sound->ch_layout, &w.audio->ch_layout);
        if (av_frame_get_buffer(w.sound, 0) < 0) return fail(w, "out of memory");
        av_samples_set_silence(w.sound->data, 0, w.sound->nb_samples,
                               w.audio->ch_layout.nb_channels, w.audio->sample_fmt);
        av_audio_fifo_read(w.fifo, reinterpret_cast<void**>(w.sound->data), take);
        w.sound->pts = w.audio_samples;
        w.audio_samples += w.sound->nb_samples;
        encode(w, w.audio, w.audio_stream, w.sound);
    }
}

// The mixer's sound, as it is mixed.
void on_sound(const int16_t* samples, uint32_t frames, void* context) {
    Writer& w = *static_cast<Writer*>(context);
    if (w.skipping) return;
    w.sound_frames += frames;
    if (w.failed || frames == 0) return;
    const int room = swr_get_out_samples(w.resample, static_cast<int>(frames));
    std::vector<uint8_t*> planes(8, nullptr);
    if (av_samples_alloc(planes.data(), nullptr, w.audio->ch_layout.nb_channels, room,
                         w.audio->sample_fmt, 0) < 0)
        return fail(w, "out of memory");
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int made = swr_convert(w.resample, planes.data(), room, in, static_cast<int>(frames));
    if (made > 0) av_audio_fifo_write(w.fifo, reinterpret_cast<void**>(planes.data()), made);
    av_freep(&planes[0]);
    send_sound(w, false);
}

// Mixes the sound up to the moment elapsed_ms; where there is no sound
// output (before it opened, after the game released it), silence.
void sound_until(Writer& w, uint64_t elapsed_ms, uint32_t step) {
    plat::headless::mix_ms(step);
    const uint64_t target = elapsed_ms * snd::kMixRate / 1000;
    static const std::vector<int16_t> silence(size_t(snd::kMixRate) * 2, 0);
    while (w.sound_frames < target && !w.failed)
        on_sound(silence.data(),
                 static_cast<uint32_t>(std::min<uint64_t>(target - w.sound_frames, snd::kMixRate)),
                 &w);
}

// The frames of the video up to the moment elapsed_ms, showing the held picture.
void write_until(Writer& w, uint64_t elapsed_ms) {
    // Frame k's moment is k * 1000 / 60 ms: frames with k * 1000 < elapsed * 60 come before.
    const int64_t until = static_cast<int64_t>((elapsed_ms * kVideoRate + 999) / 1000);
    while (w.have_picture && !w.failed && w.video_frames < until) write_picture(w);
}

void hold_picture(Writer& w) {
    const std::vector<uint16_t>& pixels = plat::headless::frame_pixels();
    if (pixels.size() != size_t(w.width) * w.height) {
        // A frame of another size than the recorded mode: nothing that could be shown.
        return fail(w, "the frame is " + std::to_string(plat::headless::frame_width()) + "x" +
                           std::to_string(plat::headless::frame_height()) + ", not " +
                           std::to_string(w.width) + "x" + std::to_string(w.height));
    }
    const uint32_t out_width = w.width * w.scale;
    for (uint32_t y = 0; y < w.height; ++y) {
        uint32_t* row = w.wide.data() + size_t(y) * w.scale * out_width;
        for (uint32_t x = 0; x < w.width; ++x) {
            const uint32_t colour = gfx::pixel::widen(pixels[size_t(y) * w.width + x]);
            std::fill_n(row + size_t(x) * w.scale, w.scale, colour);
        }
        for (uint32_t copy = 1; copy < w.scale; ++copy)
            std::copy_n(row, out_width, row + size_t(copy) * out_width);
    }
    w.have_picture = true;
}

// The last picture stays as long as the one before it did, at least a video frame.
uint32_t last_hold(const Writer& w) { return std::max<uint32_t>(w.last_step, 1000 / kVideoRate); }

void progress(Writer& w, uint32_t frame) {
    if (w.final_frame == 0) return;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const uint64_t done = frame - w.first_frame + 1;
    const int percent =
        static_cast<int>(done * 100 / std::max<uint64_t>(1, w.final_frame - w.first_frame + 1));
    const int step = terminal ? percent : percent / 10 * 10;
    if (step == w.progress_step) return;
    w.progress_step = step;
    std::fprintf(stderr, "%ssternhatz-headless: video: frame %u of %u (%d%%), %02u:%02u%s",
                 terminal ? "\r" : "", frame, w.final_frame, percent,
                 unsigned(w.elapsed_ms / 60000), unsigned(w.elapsed_ms / 1000 % 60),
                 terminal && frame < w.final_frame ? "" : "\n");
}

// The container writes through the file the game's own checked opening made
// (a regular file, never a pipe, a device or a link), unbuffered there:
// avio buffers, and an MP4's index pass reads the file back by its name.
int write_out(void* context, uint8_t* data, int size) {
    Writer& w = *static_cast<Writer*>(context);
    if (std::fwrite(data, 1, size_t(size), w.file) == size_t(size)) return size;
    return AVERROR(errno != 0 ? errno : EIO);
}

int64_t seek_out(void* context, int64_t offset, int whence) {
    Writer& w = *static_cast<Writer*>(context);
    if (whence & AVSEEK_SIZE) return plat::file_size(w.file);
    if (fseeko(w.file, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return ftello(w.file);
}

bool open_output(Writer& w, std::string* reason) {
    w.file = plat::file_open_write(w.path.c_str());
    if (w.file == nullptr) {
        *reason = "cannot write '" + w.path + "': " + plat::file_error_text(errno, true);
        return false;
    }
    std::setvbuf(w.file, nullptr, _IONBF, 0);
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    w.container->pb =
        buffer ? avio_alloc_context(buffer, kBuffer, 1, &w, nullptr, write_out, seek_out) : nullptr;
    if (w.container->pb == nullptr) {
        av_free(buffer);
        return false;
    }
    w.container->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

// False when what was written did not all reach the file.
bool close_output(Writer& w) {
    bool ok = true;
    if (w.container != nullptr && w.container->pb != nullptr) {
        avio_flush(w.container->pb);
        ok = w.container->pb->error == 0;
        av_freep(&w.container->pb->buffer);
        avio_context_free(&w.container->pb);
    }
    if (w.file != nullptr && std::fclose(w.file) != 0) ok = false;
    w.file = nullptr;
    return ok;
}

void release(Writer& w) {
    avcodec_free_context(&w.video);
    avcodec_free_context(&w.audio);
    close_output(w);
    if (w.container != nullptr) avformat_free_context(w.container);
    sws_freeContext(w.convert);
    swr_free(&w.resample);
    if (w.fifo != nullptr) av_audio_fifo_free(w.fifo);
    av_frame_free(&w.picture);
    av_frame_free(&w.sound);
    av_packet_free(&w.packet);
    plat::headless::set_audio_tap(nullptr, nullptr);
    w = Writer{};
}

// The encoder of that name, or null with *error when this FFmpeg lacks it.
AVCodecContext* new_encoder(const char* name, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr) {
        *error = std::string("this machine's FFmpeg has no ") + name + " encoder";
        return nullptr;
    }
    return avcodec_alloc_context3(codec);
}

// Opens the set-up encoder and gives it a stream of the container's.
AVStream* open_encoder(Writer& w, AVCodecContext* codec, AVDictionary** settings,
                       std::string* error) {
    if (w.container->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(codec, codec->codec, settings);
    if (opened < 0) {
        *error = std::string("cannot open the ") + codec->codec->name +
                 " encoder: " + av_message(opened);
        return nullptr;
    }
    AVStream* stream = avformat_new_stream(w.container, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
        return nullptr;
    stream->time_base = codec->time_base;
    return stream;
}

bool open_video(Writer& w, const Format& format, std::string* error) {
    w.video = new_encoder(format.video_codec, error);
    if (w.video == nullptr) return false;
    const AVCodec* codec = w.video->codec;
    w.video->width = static_cast<int>(w.width * w.scale);
    w.video->height = static_cast<int>(w.height * w.scale);
    w.video->time_base = {1, kVideoRate};
    w.video->framerate = {kVideoRate, 1};
    w.video->gop_size = kVideoRate * 2;
    const bool lossless = std::strcmp(format.video_codec, "ffv1") == 0;
    AVPixelFormat pixel = AV_PIX_FMT_YUV420P;  // what every player shows
    if (lossless) {
        int loss = 0;
        pixel = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_BGR0, 0, &loss);
    }
    w.video->pix_fmt = pixel;
    AVDictionary* settings = nullptr;
    if (std::strcmp(format.video_codec, "libvpx-vp9") == 0) {
        // Constant quality, at the fastest setting that still looks clean.
        av_dict_set(&settings, "crf", "32", 0);
        av_dict_set(&settings, "b", "0", 0);
        av_dict_set(&settings, "deadline", "realtime", 0);
        av_dict_set(&settings, "cpu-used", "8", 0);
        av_dict_set(&settings, "row-mt", "1", 0);
    } else if (std::strcmp(format.video_codec, "libx264") == 0) {
        av_dict_set(&settings, "preset", "veryfast", 0);
        av_dict_set(&settings, "crf", "20", 0);
    }
    const int threads = std::clamp(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), 1, 4);
    w.video->thread_count = threads;
    w.video_stream = open_encoder(w, w.video, &settings, error);
    av_dict_free(&settings);
    if (w.video_stream == nullptr) return false;
    w.video_stream->avg_frame_rate = w.video->framerate;
    w.convert = sws_getContext(w.video->width, w.video->height, AV_PIX_FMT_BGR0, w.video->width,
                               w.video->height, pixel, SWS_POINT, nullptr, nullptr, nullptr);
    w.picture = av_frame_alloc();
    if (w.convert == nullptr || w.picture == nullptr) return false;
    w.picture->format = pixel;
    w.picture->width = w.video->width;
    w.picture->height = w.video->height;
    if (av_frame_get_buffer(w.picture, 0) < 0) return false;
    w.wide.assign(size_t(w.video->width) * w.video->height, 0);
    return true;
}

bool open_audio(Writer& w, const Format& format, std::string* error) {
    w.audio = new_encoder(format.audio_codec, error);
    if (w.audio == nullptr) return false;
    const AVCodec* codec = w.audio->codec;
    w.audio->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // Opus runs at 48000 Hz; the others take the mixer's own rate.
    int rate = static_cast<int>(snd::kMixRate);
    if (codec->supported_samplerates != nullptr) {
        rate = codec->supported_samplerates[0];
        for (const int* r = codec->supported_samplerates; *r != 0; ++r)
            if (*r == static_cast<int>(snd::kMixRate)) rate = *r;
    }
    w.audio->sample_rate = rate;
    w.audio->time_base = {1, rate};
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&w.audio->ch_layout, &stereo);
    if (std::strcmp(format.audio_codec, "pcm_s16le") != 0) w.audio->bit_rate = 128000;
    w.audio_stream = open_encoder(w, w.audio, nullptr, error);
    if (w.audio_stream == nullptr) return false;
    if (swr_alloc_set_opts2(&w.resample, &w.audio->ch_layout, w.audio->sample_fmt, rate, &stereo,
                            AV_SAMPLE_FMT_S16, static_cast<int>(snd::kMixRate), 0, nullptr) < 0 ||
        swr_init(w.resample) < 0)
        return false;
    w.fifo = av_audio_fifo_alloc(w.audio->sample_fmt, 2, 4096);
    w.sound = av_frame_alloc();
    return w.fifo != nullptr && w.sound != nullptr;
}

}  // namespace

bool video_available() { return true; }

bool video_open(const VideoOptions& options, uint32_t width, uint32_t height, uint32_t last_frame,
                std::string* error) {
    Writer& w = g_writer;
    release(w);
    const Format* format = nullptr;
    const std::string extension = std::filesystem::path(options.path).extension().string();
    for (const Format& f : kFormats)
        if (extension == f.extension) format = &f;
    if (format == nullptr) {
        *error = "--video: '" + options.path + "' must end in .mkv, .webm or .mp4";
        return false;
    }
    if (width == 0 || height == 0) {
        *error = "--video: the recorded game has no picture (it made no display)";
        return false;
    }
    av_log_set_level(AV_LOG_ERROR);
    w.path = options.path;
    w.scale = options.scale;
    w.first_frame = options.first;
    w.last_frame_filmed = options.last;
    w.width = width;
    w.height = height;
    w.final_frame = std::min(last_frame, options.last);
    std::string reason;
    bool ok = avformat_alloc_output_context2(&w.container, nullptr, format->container,
                                             options.path.c_str()) >= 0 &&
              open_video(w, *format, &reason) && open_audio(w, *format, &reason);
    if (ok) {
        const bool made = open_output(w, &reason);
        ok = made;
        w.packet = av_packet_alloc();
        if (ok) {
            // An MP4's index first, so that a page can play the file while it loads.
            AVDictionary* muxing = nullptr;
            if (std::strcmp(format->container, "mp4") == 0)
                av_dict_set(&muxing, "movflags", "+faststart", 0);
            const int header = avformat_write_header(w.container, &muxing);
            av_dict_free(&muxing);
            ok = header >= 0;
            if (!ok) reason = "cannot write '" + options.path + "': " + av_message(header);
        }
        ok = ok && w.packet != nullptr;
        if (!ok && made) {
            release(w);
            std::remove(options.path.c_str());
        }
    }
    if (!ok) {
        release(w);
        *error = "--video: " + (reason.empty() ? std::string("out of memory") : reason);
        return false;
    }
    w.open = true;
    plat::headless::config().audio.pump_mixes = false;
    plat::headless::set_audio_tap(on_sound, &w);
    return true;
}

void video_frame(uint32_t frame, uint32_t clock, bool has_next, uint32_t next_clock) {
    Writer& w = g_writer;
    if (!w.open || w.failed || frame > w.last_frame_filmed) return;
    if (frame < w.first_frame) {
        // The voices move on as in the film, unheard.
        w.skipping = true;
        if (has_next) plat::headless::mix_ms(std::min(next_clock - clock, kLongestHoldMs));
        w.skipping = false;
        return;
    }
    const uint32_t step = w.first ? 0 : std::min(clock - w.last_clock, kLongestHoldMs);
    w.first = false;
    w.last_clock = clock;
    if (step > 0) w.last_step = step;
    // The held picture up to this frame's moment, then this frame's picture.
    w.elapsed_ms += step;
    write_until(w, w.elapsed_ms);
    hold_picture(w);
    // The sound of this frame's time, with what it started: up to the next
    // frame's clock, or for the last frame as long as it is shown.
    const uint32_t lasts = has_next ? std::min(next_clock - clock, kLongestHoldMs) : last_hold(w);
    sound_until(w, w.elapsed_ms + lasts, lasts);
    progress(w, frame);
}

bool video_close(std::string* error) {
    Writer& w = g_writer;
    if (!w.open) return true;
    w.elapsed_ms += last_hold(w);
    write_until(w, w.elapsed_ms);
    sound_until(w, w.elapsed_ms, 0);
    plat::headless::set_audio_tap(nullptr, nullptr);
    if (!w.failed) {
        // What the resampler still holds, then the encoders' own.
        if (swr_get_delay(w.resample, w.audio->sample_rate) > 0) {
            std::vector<uint8_t*> planes(8, nullptr);
            const int room = swr_get_out_samples(w.resample, 0) + 64;
            if (av_samples_alloc(planes.data(), nullptr, 2, room, w.audio->sample_fmt, 0) >= 0) {
                const int made = swr_convert(w.resample, planes.data(), room, nullptr, 0);
                if (made > 0)
                    av_audio_fifo_write(w.fifo, reinterpret_cast<void**>(planes.data()), made);
                av_freep(&planes[0]);
            }
        }
        send_sound(w, true);
        encode(w, w.video, w.video_stream, nullptr);
        encode(w, w.audio, w.audio_stream, nullptr);
    }
    if (!w.failed) {
        const int trailer = av_write_trailer(w.container);
        if (trailer < 0) fail(w, "writing failed: " + av_message(trailer));
    }
    if (!close_output(w)) fail(w, std::string("writing failed: ") + std::strerror(errno));
    const bool ok = !w.failed;
    const std::string path = w.path;
    if (!ok) *error = "--video: '" + path + "': " + w.error;
    release(w);
    if (!ok) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) std::remove(path.c_str());
    }
    return ok;
}
