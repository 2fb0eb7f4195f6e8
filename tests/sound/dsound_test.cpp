// The sound slots: start-up from the three WAV files with its failure
// cascades, playing and stopping by slot, and release.
#include "sound/dsound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/frame_state.h"
#include "platform/audio/audio.h"
#include "platform/audio/soft/sound.h"
#include "platform/headless.h"
#include "tests/sound/wav_fixture.h"

using namespace wavfix;

namespace {

// Each frame gets its own value, so a mixed sample tells which frame was played. It starts at 100
// to stand apart from silence, and frame 1999 gives 14093, still within 16 bits.
int16_t ramp(uint32_t i) { return int16_t(100 + 7 * i); }

std::vector<int16_t> ramp_samples(uint32_t frames) {
    std::vector<int16_t> s;
    for (uint32_t i = 0; i < frames; ++i) s.push_back(ramp(i));
    return s;
}

// Runs in a temp directory holding sound0.wav to sound2.wav: a ramp of 2000
// frames in slot 0, short constant sounds in 1 and 2.
class SoundSlots : public ::testing::Test {
protected:
    // DSound_Init takes only the window and finds the WAV files in the working directory, so the
    // files are written first and the test then moves there. The old directory must be saved
    // before chdir, since TearDown returns to it.
    void SetUp() override {
        plat::headless::reset();
        plat::headless::config().audio.capture = true;
        DSound_reset();
        write_file(dir.file("sound0.wav"), wav16(1, 44100, ramp_samples(2000)));
        write_file(dir.file("sound1.wav"), wav16(2, 22050, std::vector<int16_t>(400, 3000)));
        write_file(dir.file("sound2.wav"), wav16(1, 11025, std::vector<int16_t>(300, -2000)));
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        old_cwd = here;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    // The working directory belongs to the whole process, so it is put back for the next test.
    // This runs before the member dir is destroyed.
    void TearDown() override {
        DSound_reset();
        plat::headless::reset();
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }

    static std::vector<std::string> boxes() { return plat::headless::message_boxes(); }

    TempDir dir;
    std::string old_cwd;
};

TEST_F(SoundSlots, StartUpFillsAllThreeSlots) {
    EXPECT_EQ(DSound_Init(game_window), 1);
    EXPECT_NE(ds_object, nullptr);
    for (snd::Buffer* b : sound_slots) {
        ASSERT_NE(b, nullptr);
        int32_t v = 1, p = 1;
        EXPECT_EQ(b->get_volume(&v), snd::kOk);  // the controls are there
        EXPECT_EQ(b->get_pan(&p), snd::kOk);
        // Starts at 1 so that a get_status that wrote nothing would fail the check for 0, a
        // stopped buffer.
        uint32_t status = 1;
        b->get_status(&status);
        EXPECT_EQ(status, 0u);
    }
    // 2000 mono frames of 2 bytes each.
    EXPECT_EQ(snd::soft(sound_slots[0])->size(), 4000u);
    EXPECT_EQ(snd::soft(sound_slots[1])->format().samples_per_sec, 22050u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(SoundSlots, MissingSecondFileStopsStartUpThere) {
    std::remove(dir.file("sound1.wav").c_str());
    // Were slot 2 ever read, its broken file would add boxes of its own.
    write_file(dir.file("sound2.wav"), {'j', 'u', 'n', 'k'});
    EXPECT_EQ(DSound_Init(game_window), 0);
    // Slot 0 was loaded before the failure and keeps its buffer; a failed start-up does not undo
    // the slots already filled.
    EXPECT_NE(sound_slots[0], nullptr);
    EXPECT_EQ(sound_slots[1], nullptr);
    EXPECT_EQ(sound_slots[2], nullptr);
    // Boxes come from the inside out: first the call that failed, then the loader that passed the
    // failure on.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"XXX: DSound Fehler: mmioOpen()",
                                                 "XXX: DSound Fehler: xxxDSound_Wave_laden()"}));
}

TEST_F(SoundSlots, FileWithoutFormatChunkShowsFullCascade) {
    // The file opens and is valid RIFF, so the failure comes one level deeper than for a missing
    // file and adds the format reader's box between the other two.
    write_file(dir.file("sound0.wav"), riff(chunk("data", {1, 2, 3, 4})));
    EXPECT_EQ(DSound_Init(game_window), 0);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"XXX: DSound Fehler: mmioDescend() CHUNK",
                                                 "XXX: DSound Fehler: xxxDSound_Wave_Format()",
                                                 "XXX: DSound Fehler: xxxDSound_Wave_laden()"}));
    for (snd::Buffer* b : sound_slots) EXPECT_EQ(b, nullptr);
}

TEST_F(SoundSlots, PlatformFailuresAndTheirMessages) {
    // Tag 3 with 64 bits is a float format the buffer refuses. Only the "format not playable" case
    // writes it to disk.
    Bytes float_fmt = chunk("fmt ", fmt_data(1, 44100, 64, true, /*tag=*/3));
    append(float_fmt, chunk("data", Bytes(64, 0)));
    const struct {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the directory and the
        // format bytes are passed in as arguments.
        void (*arrange)(const TempDir&, const Bytes&);
        const char* box;
        bool object_kept;
        int slots_kept;  // slots holding a buffer afterwards
    } cases[] = {
        {"no device", [](const TempDir&, const Bytes&) { snd::faults().create_sound = true; },
         "XXX: DSound Fehler: DirectSoundCreate()", false, 0},
        {"cooperative level",
         [](const TempDir&, const Bytes&) { snd::faults().cooperative_level = true; },
         "XXX: DSound Fehler: SetCooperativeLevel()", false, 0},
        {"second buffer not created",
         [](const TempDir&, const Bytes&) { snd::faults().create_buffer = 1; },
         "XXX: DSound Fehler: CreateSoundBuffer()", true, 1},
        {"format not playable",
         [](const TempDir& d, const Bytes& f) { write_file(d.file("sound1.wav"), riff(f)); },
         "XXX: DSound Fehler: CreateSoundBuffer()", true, 1},
        // A buffer created but not filled stays in its slot.
        {"lock", [](const TempDir&, const Bytes&) { snd::faults().lock = 2; },
         "XXX: DSound Fehler: Lock()", true, 3},
        {"unlock", [](const TempDir&, const Bytes&) { snd::faults().unlock = 0; },
         "XXX: DSound Fehler: Unlock()", true, 1},
    };
    // The numbered faults count calls from 0 and are off when negative: create_buffer = 1 lets
    // slot 0 succeed and fails slot 1, while lock = 2 fails the third lock, after all three
    // buffers were created.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DSound_reset();
        plat::headless::reset();
        // The "format not playable" case overwrites this file. Without a good copy here, the lock
        // case after it would already stop at slot 1.
        write_file(dir.file("sound1.wav"), wav16(2, 22050, std::vector<int16_t>(400, 3000)));
        c.arrange(dir, float_fmt);
        testing::internal::CaptureStderr();
        EXPECT_EQ(DSound_Init(game_window), 0);
        const std::string notice = testing::internal::GetCapturedStderr();
        // Two cases share this box and both keep one slot, so the create_buffer fault tells them
        // apart: set, the reason is memory; negative, it is the 64-bit format.
        if (std::string(c.box) == "XXX: DSound Fehler: CreateSoundBuffer()")
            EXPECT_EQ(notice, std::string("sound1.wav: cannot be played: ") +
                                  (c.slots_kept == 1 && snd::faults().create_buffer < 0
                                       ? "64-bit float samples (only 32-bit float plays)\n"
                                       : "not enough memory\n"));
        else
            EXPECT_EQ(notice, "");
        EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
        // The object survives only failures that come after the cooperative level was set; the two
        // earlier ones leave it null.
        EXPECT_EQ(ds_object != nullptr, c.object_kept);
        int kept = 0;
        for (snd::Buffer* b : sound_slots) kept += b != nullptr;
        EXPECT_EQ(kept, c.slots_kept);
        // Release runs in shut-down whatever happened, and may run twice.
        snd::faults() = {};
        DSound_Release();
        DSound_Release();
        EXPECT_EQ(ds_object, nullptr);
        EXPECT_FALSE(plat::headless::audio_output_open());
    }
}

// A format chunk as sox writes it beyond 16 bits: 40 bytes, tag 0xFFFE, the
// real format in the sub-format GUID.
Bytes extensible_fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t valid_bits,
                     uint16_t sub_format) {
    // The 16 basic bytes, 2 for the extra size and 22 extra bytes make 40. The 22 are 2 for the
    // valid bits, 4 for the speaker mask and 16 for the GUID, whose first two bytes are
    // sub_format.
    Bytes b = fmt_data(channels, rate, bits, false, snd::kFormatExtensible);
    put16(b, 22);
    put16(b, valid_bits);
    // 3 is front left plus front right, 4 is front centre.
    put32(b, channels == 2 ? 3u : 4u);  // speaker mask
    put16(b, sub_format);
    for (uint8_t x :
         {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        b.push_back(x);
    return b;
}

// What sox and most editors write for anything beyond 16 bits plays: the
// buffers hold the sound converted to what the mixer plays.
TEST_F(SoundSlots, WideAndFloatAndExtensibleFilesPlay) {
    Bytes s24;  // 24-bit stereo, 100 frames of (0x123456, -0x123456)
    for (int i = 0; i < 100; ++i) {
        // 0xEDCBAA is -0x123456 in 24-bit two's complement (0x1000000 - 0x123456). The bytes go
        // out lowest first, as WAV stores them.
        for (uint32_t v : {0x123456u, 0xEDCBAAu}) {
            s24.push_back(uint8_t(v));
            s24.push_back(uint8_t(v >> 8));
            s24.push_back(uint8_t(v >> 16));
        }
    }
    Bytes c0 = chunk("fmt ", extensible_fmt(2, 44100, 24, 24, 1));
    append(c0, chunk("data", s24));
    write_file(dir.file("sound0.wav"), riff(c0));

    Bytes f32;  // float mono, 0.25
    for (int i = 0; i < 100; ++i) {
        const float v = 0.25f;
        uint32_t u;
        std::memcpy(&u, &v, 4);
        put32(f32, u);
    }
    Bytes c1 = chunk("fmt ", extensible_fmt(1, 44100, 32, 32, 3));
    append(c1, chunk("data", f32));
    write_file(dir.file("sound1.wav"), riff(c1));

    Bytes s32;  // plain 32-bit integer mono, -0x20000000
    for (int i = 0; i < 100; ++i) put32(s32, 0xE0000000u);
    Bytes c2 = chunk("fmt ", fmt_data(1, 44100, 32));
    append(c2, chunk("data", s32));
    write_file(dir.file("sound2.wav"), riff(c2));

    testing::internal::CaptureStderr();
    ASSERT_EQ(DSound_Init(game_window), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(boxes().empty());
    // Integers keep their top 16 bits: 0x123456 becomes 0x1234 and 0xE0000000 becomes 0xE000,
    // which is -8192. The float 0.25 times 32767 is 8191.75, rounded to 8192.
    const int16_t expected[3][2] = {{0x1234, int16_t(0xEDCB)}, {8192, 8192}, {-8192, -8192}};
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        // Each sound lasts 100 frames and only one is mixed per slot, so an earlier slot would
        // still sound and add to this one.
        for (int other = 0; other < 3; ++other) DSound_stoppen(other);
        DSound_abspielen(slot, 0, 0);
        // The capture grows over the whole test; this marks where the next frame's left sample
        // will land.
        const size_t before = plat::headless::audio_capture().size();
        plat::headless::mix_frames(1);
        const std::vector<int16_t>& mixed = plat::headless::audio_capture();
        ASSERT_GE(mixed.size(), before + 2);
        EXPECT_EQ(mixed[before], expected[slot][0]);
        EXPECT_EQ(mixed[before + 1], expected[slot][1]);
    }
}

TEST_F(SoundSlots, ReleaseLetsAFreshStartUpSucceed) {
    ASSERT_EQ(DSound_Init(game_window), 1);
    DSound_Release();
    for (snd::Buffer* b : sound_slots) EXPECT_EQ(b, nullptr);
    EXPECT_EQ(ds_object, nullptr);
    // Buffers hold references to the sound object, so the output closes only once they are
    // released as well.
    EXPECT_FALSE(plat::headless::audio_output_open());
    DSound_Release();
    EXPECT_EQ(DSound_Init(game_window), 1);
}

TEST_F(SoundSlots, EmptyOrUnknownSlotsDoNothing) {
    // Before start-up the valid slots are still null, while -1 and 3 lie just outside the range 0
    // to 2.
    for (int slot : {0, 1, 2, -1, 3}) {
        DSound_stoppen(slot);
        DSound_abspielen(slot, 0, 0);
    }
    ASSERT_EQ(DSound_Init(game_window), 1);
    DSound_abspielen(-1, 0, 0);
    DSound_abspielen(3, 0, 0);
    DSound_stoppen(7);
    // A refused slot number must not be counted as a start either.
    EXPECT_EQ(sound_starts[0] + sound_starts[1] + sound_starts[2], 0);
    plat::headless::mix_ms(20);
    for (int16_t s : plat::headless::audio_capture()) ASSERT_EQ(s, 0);
}

TEST_F(SoundSlots, PlaySetsPanVolumeAndCounts) {
    ASSERT_EQ(DSound_Init(game_window), 1);
    DSound_stoppen(1);
    DSound_abspielen(1, 0, -500);
    DSound_stoppen(2);
    DSound_abspielen(2, 0, -1000);
    // Slot 2 is stopped and played a second time, so its count reaches 2 while slot 1 stays at 1.
    DSound_stoppen(2);
    DSound_abspielen(2, 0, -1000);
    EXPECT_EQ(sound_starts[0], 0);
    EXPECT_EQ(sound_starts[1], 1);
    EXPECT_EQ(sound_starts[2], 2);
    int32_t v = 0;
    sound_slots[1]->get_volume(&v);
    EXPECT_EQ(v, -500);
    // Out-of-range values are refused by the buffer; the start still counts.
    DSound_abspielen(0, 20000, 5);
    EXPECT_EQ(sound_starts[0], 1);
    sound_slots[0]->get_volume(&v);
    // Pan 20000 is above the limit of 10000 and volume 5 above the maximum of 0, so the volume
    // keeps its initial 0.
    EXPECT_EQ(v, 0);
    DSound_reset();
    EXPECT_EQ(sound_starts[2], 0);
}

TEST_F(SoundSlots, LaserFiredInConsecutiveFramesStartsAgain) {
    ASSERT_EQ(DSound_Init(game_window), 1);
    const int gain_1200 = 16462;  // 10^(-1200/2000) in 16.16
    // Adding 0x8000 before the shift rounds to nearest: ramp(0) is 100, and (100 * 16462 + 32768)
    // >> 16 gives 25. The largest product, 14093 * 16462, still fits in an int.
    auto heard = [&](uint32_t i) { return (ramp(i) * gain_1200 + 0x8000) >> 16; };
    for (int frame = 0; frame < 2; ++frame) {
        // Playing a buffer that already plays changes nothing, so without the stop the second
        // frame would go on at ramp(882) instead of starting over.
        DSound_stoppen(0);
        DSound_abspielen(0, 0, -1200);
        plat::headless::mix_ms(20);
    }
    // Then let it play out.
    plat::headless::mix_ms(60);
    const std::vector<int16_t>& c = plat::headless::audio_capture();
    // 20 + 20 + 60 ms are 100 ms, or 4410 frames of two samples. Frame k has its left sample at
    // index 2 * k.
    ASSERT_EQ(c.size(), 5u * 882 * 2);
    EXPECT_EQ(c[0], heard(0));
    EXPECT_EQ(c[2 * 881], heard(881));
    EXPECT_EQ(c[2 * 882], heard(0));  // cut off and started again
    EXPECT_EQ(c[2 * (882 + 1999)], heard(1999));
    // The second start begins at frame 882 and lasts 2000 frames, so frame 2882 is the first
    // silent one.
    EXPECT_EQ(c[2 * (882 + 2000)], 0);
    EXPECT_EQ(sound_starts[0], 2);
}

}  // namespace
