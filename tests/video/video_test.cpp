// The runner's --video: a replay filmed at 60 frames a second of its
// recorded clock, with its sound. The lossless film is decoded with FFmpeg's
// own programs and compared with the runner's screenshots and sound of the
// same replay; the lossy ones need only be readable with both streams.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/headless_run.h"

namespace {

using testrun::run;
using testrun::ScratchDir;

constexpr int kUsage = 2;
constexpr int kDesync = 4;

// Records a game of `frames` frames at 640x480: Tab, then fire and move, with
// the clock moving on by tick ms a frame, into rec.txt.
void record(const ScratchDir& dir, uint32_t frames, uint32_t tick) {
    dir.write("in.txt", "1 TAB\n2\n10 SPACE LEFT\n120 SPACE RIGHT\n220 SPACE RETURN\n240 SPACE\n");
    const auto r = run(dir, "--modes 640x480 --frames " + std::to_string(frames) + " --tick-ms " +
                                std::to_string(tick) + " --input '" + (dir / "in.txt").string() +
                                "' --record '" + (dir / "rec.txt").string() + "'");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
}

testrun::Result film(const ScratchDir& dir, const std::string& name,
                     const std::string& extra = "") {
    return run(dir, "--replay '" + (dir / "rec.txt").string() + "' --video '" +
                        (dir / name).string() + "' " + extra);
}

#ifdef STERNHATZ_RUNNER_VIDEO

// Output of a shell command.
std::string output_of(const std::string& command) {
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
    return text;
}

std::string probe(const std::string& file, const std::string& what) {
    return output_of("ffprobe -v error " + what + " -of default=nw=1 '" + file + "'");
}

// Frame k of a video, decoded to 8-bit RGB rows from the top.
std::string decoded_frame(const std::string& file, int k) {
    return output_of("ffmpeg -v error -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(k) +
                     ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// A 24-bit BMP's pixels as RGB rows from the top, each pixel scale x scale.
std::string bmp_as_rgb(const std::string& bmp, uint32_t width, uint32_t height, uint32_t scale) {
    std::string rgb;
    const size_t row_bytes = (width * 3 + 3) / 4 * 4;
    for (uint32_t y = 0; y < height * scale; ++y) {
        const char* row = bmp.data() + 54 + (height - 1 - y / scale) * row_bytes;
        for (uint32_t x = 0; x < width * scale; ++x) {
            const char* p = row + (x / scale) * 3;
            rgb += {p[2], p[1], p[0]};
        }
    }
    return rgb;
}

TEST(Video, LosslessFilmShowsEachMomentsFrameAndItsSound) {
    ScratchDir dir;
    record(dir, 300, 20);
    const std::string film_file = (dir / "film.mkv").string();
    // Video frames 10, 181 and 359 are 166.7, 3016.7 and 5983.3 ms after the
    // first frame's clock: game frames 9, 151 and 300 are current then.
    const auto filmed = film(dir, "film.mkv",
                             "--screenshot 9:'" + (dir / "9.bmp").string() +
                                 "' --screenshot 151:'" + (dir / "151.bmp").string() +
                                 "' --screenshot 300:'" + (dir / "300.bmp").string() + "'");
    ASSERT_EQ(filmed.exit_code, 0) << filmed.stderr_text;
    EXPECT_EQ(probe(film_file, "-show_entries stream=codec_name"),
              "codec_name=ffv1\ncodec_name=pcm_s16le\n");
    // 300 frames of 20 ms: six seconds of clock, 360 frames at 60 a second.
    EXPECT_EQ(
        probe(film_file, "-count_frames -select_streams v -show_entries stream=nb_read_frames"),
        "nb_read_frames=360\n");
    const double duration = std::stod(
        probe(film_file, "-show_entries format=duration").substr(std::string("duration=").size()));
    EXPECT_NEAR(duration, 6.0, 1.0 / 60);
    for (const auto& [k, frame] : {std::pair{10, "9"}, {181, "151"}, {359, "300"}}) {
        SCOPED_TRACE(k);
        const std::string expected = bmp_as_rgb(dir.read(std::string(frame) + ".bmp"), 640, 480, 1);
        const std::string got = decoded_frame(film_file, k);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }

    // The runner's sound of the same replay mixes a frame's 20 ms at the start
    // of its pump, the film after the frame: one frame (882 samples) apart.
    const auto heard = run(dir, "--replay '" + (dir / "rec.txt").string() + "' --audio-out '" +
                                    (dir / "sound.wav").string() + "'");
    ASSERT_EQ(heard.exit_code, 0) << heard.stderr_text;
    const std::string wav = dir.read("sound.wav").substr(44);
    const std::string sound =
        output_of("ffmpeg -v error -i '" + film_file + "' -map 0:a -f s16le -");
    ASSERT_EQ(sound.size(), 264600u * 4);  // six seconds at 44100 Hz
    ASSERT_EQ(wav.size(), sound.size());
    EXPECT_TRUE(sound.compare(0, sound.size() - 882 * 4, wav, 882 * 4, std::string::npos) == 0);
    EXPECT_NE(sound.find_first_not_of('\0'), std::string::npos);
}

TEST(Video, FrameCountFollowsTheRecordedClockAndScaleIsWholePixels) {
    ScratchDir dir;
    // 16 ms a frame: 100 frames are 1.6 s of clock, 96 video frames; video
    // frame 50 (833.3 ms) shows game frame 53.
    record(dir, 100, 16);
    const std::string film_file = (dir / "film.mkv").string();
    const auto filmed = film(dir, "film.mkv",
                             "--video-scale 2 --screenshot 53:'" + (dir / "53.bmp").string() + "'");
    ASSERT_EQ(filmed.exit_code, 0) << filmed.stderr_text;
    EXPECT_EQ(probe(film_file,
                    "-count_frames -select_streams v -show_entries "
                    "stream=nb_read_frames,width,height"),
              "width=1280\nheight=960\nnb_read_frames=96\n");
    // The sound is as long as the clock's time, not the runner's 20 ms a frame.
    const std::string sound =
        output_of("ffmpeg -v error -i '" + film_file + "' -map 0:a -f s16le -");
    EXPECT_EQ(sound.size(), 1600u * 441 / 10 * 4);
    const std::string got = decoded_frame(film_file, 50);
    EXPECT_TRUE(got == bmp_as_rgb(dir.read("53.bmp"), 640, 480, 2));
}

TEST(Video, AStretchOfFramesStartsAtItsFirstFrame) {
    ScratchDir dir;
    record(dir, 100, 20);
    const std::string film_file = (dir / "film.mkv").string();
    // Frames 40 to 69: 600 ms, 36 video frames, the first of them frame 40.
    const auto filmed =
        film(dir, "film.mkv",
             "--video-frames 40:69 --screenshot 40:'" + (dir / "40.bmp").string() + "'");
    ASSERT_EQ(filmed.exit_code, 0) << filmed.stderr_text;
    EXPECT_EQ(
        probe(film_file, "-count_frames -select_streams v -show_entries stream=nb_read_frames"),
        "nb_read_frames=36\n");
    EXPECT_TRUE(decoded_frame(film_file, 0) == bmp_as_rgb(dir.read("40.bmp"), 640, 480, 1));
}

TEST(Video, WebmAndMp4AreReadableWithBothStreams) {
    ScratchDir dir;
    record(dir, 150, 20);
    const std::pair<const char*, const char*> formats[] = {
        {"film.webm", "codec_name=vp9\ncodec_name=opus\n"},
        {"film.mp4", "codec_name=h264\ncodec_name=aac\n"},
    };
    for (const auto& [name, codecs] : formats) {
        SCOPED_TRACE(name);
        const auto filmed = film(dir, name);
        ASSERT_EQ(filmed.exit_code, 0) << filmed.stderr_text;
        EXPECT_EQ(probe((dir / name).string(), "-show_entries stream=codec_name"), codecs);
        const double duration =
            std::stod(probe((dir / name).string(), "-show_entries format=duration")
                          .substr(std::string("duration=").size()));
        EXPECT_NEAR(duration, 3.0, 0.05);
    }
}

TEST(Video, AReplayThatDepartsIsFilmedUpToThereWithTheSameStatus) {
    ScratchDir dir;
    record(dir, 200, 20);
    // A different random state in frame 100's check: playback departs there.
    std::string text = dir.read("rec.txt");
    const size_t check = text.find("check 100 ");
    const size_t rand = text.find(" rand=", check) + 6;
    text[rand] = text[rand] == '0' ? '1' : '0';
    dir.write("rec.txt", text);
    const auto filmed = film(dir, "film.mkv");
    EXPECT_EQ(filmed.exit_code, kDesync);
    EXPECT_NE(filmed.stderr_text.find("desync at frame 100: "), std::string::npos)
        << filmed.stderr_text;
    // Frames 1 to 100: two seconds.
    EXPECT_EQ(probe((dir / "film.mkv").string(),
                    "-count_frames -select_streams v -show_entries stream=nb_read_frames"),
              "nb_read_frames=120\n");
}

TEST(Video, RefusesWhatItCannotWriteBeforeRunning) {
    ScratchDir dir;
    record(dir, 60, 20);
    ASSERT_EQ(mkfifo((dir / "pipe.webm").c_str(), 0600), 0);
    dir.write("other.txt", "kept");
    std::filesystem::create_symlink(dir / "other.txt", dir / "link.mp4");
    const std::string rec = (dir / "rec.txt").string();
    const std::pair<std::string, const char*> cases[] = {
        {"--replay '" + rec + "' --video '" + (dir / "film.avi").string() + "'", ".mkv, .webm"},
        {"--frames 5 --video '" + (dir / "film.mkv").string() + "'", "needs --replay"},
        {"--replay '" + rec + "' --video '" + (dir / "film.mkv").string() + "' --video-scale 0",
         "1 to 8"},
        {"--replay '" + rec + "' --video '" + (dir / "pipe.webm").string() + "'",
         "not a regular file"},
        {"--replay '" + rec + "' --video '" + (dir / "link.mp4").string() + "'", "symbolic link"},
        {"--replay '" + rec + "' --video '" + (dir / "no/such/film.mkv").string() + "'",
         "no folder"},
        {"--replay '" + rec + "' --video-scale 2", "go with --video"},
        {"--replay '" + rec + "' --video '" + (dir / "film.mkv").string() + "' --video-frames 9:3",
         "FIRST <= LAST"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        const auto result = run(dir, args, 60);
        EXPECT_EQ(result.exit_code, kUsage);
        EXPECT_NE(result.stderr_text.find(message), std::string::npos) << result.stderr_text;
        EXPECT_FALSE(std::filesystem::exists(dir / "film.avi"));
        EXPECT_FALSE(std::filesystem::exists(dir / "film.mkv"));
    }
    EXPECT_EQ(dir.read("other.txt"), "kept");
}

#else

TEST(Video, ARunnerWithoutFfmpegSaysSo) {
    ScratchDir dir;
    record(dir, 60, 20);
    const auto result = film(dir, "film.webm");
    EXPECT_EQ(result.exit_code, kUsage);
    EXPECT_NE(result.stderr_text.find("built without FFmpeg"), std::string::npos)
        << result.stderr_text;
    EXPECT_FALSE(std::filesystem::exists(dir / "film.webm"));
}

#endif

}  // namespace
