// The playback layer over the headless output: buffer rules, conversion,
// volume and pan arithmetic, clipping, play/stop/position, virtual time and
// the capture file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/soft/sound.h"
#include "platform/headless.h"
#include "platform/window/window.h"
#include "sound/wave.h"
#include "tests/sound/wav_fixture.h"
#include "tests/support/out_of_memory.h"

using namespace wavfix;

namespace {

snd::WaveFormat pcm_format(uint16_t channels, uint32_t rate, uint16_t bits) {
    const uint16_t align = uint16_t(channels * bits / 8);
    return {1, channels, rate, rate * align, align, bits, 0};
}

constexpr uint32_t kAllControls =
    snd::kBufferStatic | snd::kBufferCtrlFrequency | snd::kBufferCtrlPan | snd::kBufferCtrlVolume;

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::reset();
        plat::headless::config().audio.capture = true;
        ASSERT_EQ(snd::sound_create(nullptr, &sound, nullptr), snd::kOk);
        ASSERT_EQ(sound->set_cooperative_level(nullptr, snd::kCoopNormal), snd::kOk);
    }
    void TearDown() override {
        for (snd::Buffer* b : buffers) b->release();
        if (sound) {
            EXPECT_EQ(sound->release(), 0u);
        }
        plat::headless::reset();
    }

    snd::Result create(const snd::WaveFormat& format, uint32_t bytes, snd::Buffer** out,
                       uint32_t flags = kAllControls) {
        snd::BufferDesc desc{};
        desc.size = snd::kBufferDescSize;
        desc.flags = flags;
        desc.buffer_bytes = bytes;
        desc.format = &format;
        const snd::Result r = sound->create_sound_buffer(&desc, out, nullptr);
        if (!snd::failed(r)) buffers.push_back(*out);
        return r;
    }

    // A filled buffer.
    snd::Buffer* make(const snd::WaveFormat& format, const Bytes& bytes) {
        snd::Buffer* b = nullptr;
        EXPECT_EQ(create(format, uint32_t(bytes.size()), &b), snd::kOk);
        if (b == nullptr) return nullptr;
        void* p = nullptr;
        uint32_t n = 0;
        EXPECT_EQ(b->lock(0, uint32_t(bytes.size()), &p, &n, nullptr, nullptr, 0), snd::kOk);
        EXPECT_EQ(n, bytes.size());
        std::memcpy(p, bytes.data(), n);
        EXPECT_EQ(b->unlock(p, n, nullptr, 0), snd::kOk);
        return b;
    }

    // Stereo 16-bit at the mix rate: frames of (left, right).
    snd::Buffer* make_constant(int16_t left, int16_t right, uint32_t frames) {
        std::vector<int16_t> s;
        for (uint32_t i = 0; i < frames; ++i) s.insert(s.end(), {left, right});
        return make(pcm_format(2, 44100, 16), pcm16(s));
    }

    // Mono 16-bit at the mix rate: sample i is ramp(i).
    static int16_t ramp(uint32_t i) { return int16_t(100 + 7 * i); }
    snd::Buffer* make_ramp(uint32_t frames) {
        std::vector<int16_t> s;
        for (uint32_t i = 0; i < frames; ++i) s.push_back(ramp(i));
        return make(pcm_format(1, 44100, 16), pcm16(s));
    }

    // Mixes frames more and returns them (interleaved).
    std::vector<int16_t> mix(uint32_t frames) {
        const size_t before = plat::headless::audio_capture().size();
        plat::headless::mix_frames(frames);
        const auto& c = plat::headless::audio_capture();
        return std::vector<int16_t>(c.begin() + long(before), c.end());
    }

    snd::Sound* sound = nullptr;
    std::vector<snd::Buffer*> buffers;
};

// 16-bit stereo at 22050 Hz with one change.
template <class Change>
snd::WaveFormat with(Change change) {
    snd::WaveFormat f = pcm_format(2, 22050, 16);
    change(f);
    return f;
}

TEST_F(Mixer, RefusesBuffersItCannotPlay) {
    const struct {
        const char* name;
        snd::WaveFormat format;
        uint32_t bytes;
        snd::Result expected;
        // clang-format off
    } cases[] = {
        {"ADPCM", with([](auto& f) { f.format_tag = 2; }), 64, snd::kErrBadFormat},
        {"still extensible", with([](auto& f) { f.format_tag = snd::kFormatExtensible; }), 64,
         snd::kErrBadFormat},
        {"64-bit float", with([](auto& f) { f.format_tag = 3; f.bits_per_sample = 64; f.block_align = 16; }),
         64, snd::kErrBadFormat},
        {"no channels", with([](auto& f) { f.channels = 0; f.block_align = 0; }), 64, snd::kErrBadFormat},
        {"three channels", with([](auto& f) { f.channels = 3; f.block_align = 6; }), 64, snd::kErrBadFormat},
        {"rate 0", with([](auto& f) { f.samples_per_sec = 0; }), 64, snd::kErrBadFormat},
        {"rate too high", with([](auto& f) { f.samples_per_sec = 400000; }), 64, snd::kErrBadFormat},
        {"12 bits", with([](auto& f) { f.bits_per_sample = 12; }), 64, snd::kErrBadFormat},
        {"block alignment 0", with([](auto& f) { f.block_align = 0; }), 64, snd::kErrBadFormat},
        {"block alignment too big", with([](auto& f) { f.block_align = 8; }), 64, snd::kErrBadFormat},
        {"too few bytes", pcm_format(1, 8000, 8), 3, snd::kErrInvalidParam},
        {"too many bytes", pcm_format(2, 44100, 16), 0x10000000u, snd::kErrInvalidParam},
        {"too long once converted", pcm_format(1, 8000, 8), 0x0FFFFFFFu, snd::kErrOutOfMemory},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        snd::Buffer* b = reinterpret_cast<snd::Buffer*>(1);
        EXPECT_EQ(create(c.format, c.bytes, &b), c.expected);
        EXPECT_EQ(b, nullptr);
    }
    // The extra size means nothing for PCM: a 16-byte format chunk's leftover.
    snd::Buffer* b = nullptr;
    EXPECT_EQ(create(with([](auto& f) { f.extra_size = 0x6164; }), 64, &b), snd::kOk);
}

// What a player is told beside the box for a sound that cannot be played.
TEST_F(Mixer, RefusalsSayWhy) {
    const struct {
        snd::WaveFormat format;
        uint32_t bytes;
        const char* reason;
        // clang-format off
    } cases[] = {
        {pcm_format(2, 22050, 16), 64, ""},
        {with([](auto& f) { f.format_tag = 2; }), 64, "sample format 2 (integer PCM and 32-bit float play)"},
        {with([](auto& f) { f.format_tag = 3; f.bits_per_sample = 64; f.block_align = 16; }), 64,
         "64-bit float samples (only 32-bit float plays)"},
        {with([](auto& f) { f.bits_per_sample = 12; }), 64, "12-bit integer samples (8, 16, 24 and 32 bits play)"},
        {with([](auto& f) { f.channels = 6; f.block_align = 12; }), 64, "6 channels (mono and stereo play)"},
        {with([](auto& f) { f.samples_per_sec = 400000; }), 64, "400000 samples per second (100 to 200000 play)"},
        {with([](auto& f) { f.block_align = 8; }), 64, "block alignment 8 where channels and bits give 4"},
        {pcm_format(1, 8000, 8), 3, "3 bytes of samples (at least 4)"},
        {pcm_format(1, 8000, 8), 8000 * 700, "about 700 seconds long (at most 600 play)"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(snd::buffer_refusal(c.format, c.bytes), c.reason);
}

// Sounds of several minutes are taken; beyond ten minutes they are not.
TEST_F(Mixer, SoundsOfSeveralMinutesAreTaken) {
    const snd::WaveFormat f = pcm_format(1, 44100, 8);
    snd::Buffer* b = nullptr;
    EXPECT_EQ(create(f, 44100 * 300, &b), snd::kOk);  // five minutes
    ASSERT_NE(b, nullptr);                            // released with the fixture's buffers
    b = nullptr;
    EXPECT_EQ(create(f, 44100 * 601, &b), snd::kErrOutOfMemory);
    EXPECT_EQ(b, nullptr);
}

TEST_F(Mixer, DescriptionAndOrderRules) {
    const snd::WaveFormat f = pcm_format(1, 44100, 16);
    snd::BufferDesc desc{};
    desc.size = snd::kBufferDescSize;
    desc.flags = kAllControls;
    desc.buffer_bytes = 64;
    desc.format = &f;
    snd::Buffer* b = nullptr;

    snd::BufferDesc wrong_size = desc;
    wrong_size.size = 40;
    EXPECT_EQ(sound->create_sound_buffer(&wrong_size, &b, nullptr), snd::kErrInvalidParam);
    snd::BufferDesc primary = desc;
    primary.flags |= snd::kBufferPrimary;
    EXPECT_EQ(sound->create_sound_buffer(&primary, &b, nullptr), snd::kErrInvalidParam);
    snd::BufferDesc no_format = desc;
    no_format.format = nullptr;
    EXPECT_EQ(sound->create_sound_buffer(&no_format, &b, nullptr), snd::kErrInvalidParam);

    // One sound object at a time; a second is refused until the first is gone.
    snd::Sound* second = nullptr;
    EXPECT_EQ(snd::sound_create(nullptr, &second, nullptr), snd::kErrAllocated);
    EXPECT_EQ(second, nullptr);

    // Without a cooperative level no buffers.
    EXPECT_EQ(sound->release(), 0u);
    sound = nullptr;
    ASSERT_EQ(snd::sound_create(nullptr, &sound, nullptr), snd::kOk);
    EXPECT_EQ(sound->create_sound_buffer(&desc, &b, nullptr), snd::kErrPrioLevelNeeded);
}

TEST_F(Mixer, BuffersKeepTheSoundObjectAlive) {
    snd::Buffer* b = make_constant(1000, 1000, 100);
    EXPECT_EQ(sound->release(), 1u);  // the buffer's reference remains
    sound = nullptr;
    EXPECT_TRUE(plat::headless::audio_output_open());
    EXPECT_EQ(b->play(0, 0, 0), snd::kOk);
    EXPECT_EQ(mix(1)[0], 1000);
    buffers.clear();
    EXPECT_EQ(b->release(), 0u);
    EXPECT_FALSE(plat::headless::audio_output_open());
}

TEST_F(Mixer, ConvertsEachFormatToStereo16) {
    // 8-bit: 0x80 is silence, 0xFF the loudest positive sample.
    snd::Buffer* u8_mono = make(pcm_format(1, 44100, 8), {0xFF, 0x00, 0x80, 0x81});
    ASSERT_NE(u8_mono, nullptr);
    u8_mono->play(0, 0, 0);
    EXPECT_EQ(mix(4), (std::vector<int16_t>{32512, 32512, -32768, -32768, 0, 0, 256, 256}));

    snd::Buffer* u8_stereo = make(pcm_format(2, 44100, 8), {0xC0, 0x40, 0x40, 0xC0});
    u8_stereo->play(0, 0, 0);
    EXPECT_EQ(mix(2), (std::vector<int16_t>{16384, -16384, -16384, 16384}));

    snd::Buffer* s16_mono = make(pcm_format(1, 44100, 16), pcm16({-12345, 54, 32767}));
    s16_mono->play(0, 0, 0);
    EXPECT_EQ(mix(3), (std::vector<int16_t>{-12345, -12345, 54, 54, 32767, 32767}));
}

// 24- and 32-bit integers keep their top 16 bits; 32-bit floats run from -1
// to 1 and are held there.
TEST_F(Mixer, ConvertsWideIntegerAndFloatSamples) {
    auto format = [](uint16_t tag, uint16_t channels, uint16_t bits) {
        snd::WaveFormat f = pcm_format(channels, 44100, bits);
        f.format_tag = tag;
        return f;
    };
    // 24-bit mono: 0x7FFFFF, -0x800000, 0x000180 (below one 16-bit step), -1.
    snd::Buffer* s24 = make(
        format(1, 1, 24), {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x80, 0x01, 0x00, 0xFF, 0xFF, 0xFF});
    ASSERT_NE(s24, nullptr);
    s24->play(0, 0, 0);
    EXPECT_EQ(mix(4), (std::vector<int16_t>{32767, 32767, -32768, -32768, 1, 1, -1, -1}));

    // 32-bit stereo: left 0x40000000 (half), right -0x40000000.
    Bytes s32;
    put32(s32, 0x40000000u);
    put32(s32, 0xC0000000u);
    snd::Buffer* b32 = make(format(1, 2, 32), s32);
    ASSERT_NE(b32, nullptr);
    b32->play(0, 0, 0);
    EXPECT_EQ(mix(1), (std::vector<int16_t>{16384, -16384}));

    // Float mono: 0.5, -1, 2 (held at 1), not a number (silence).
    Bytes fl;
    for (float v : {0.5f, -1.0f, 2.0f, std::nanf("")}) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        put32(fl, u);
    }
    snd::Buffer* f32 = make(format(3, 1, 32), fl);
    ASSERT_NE(f32, nullptr);
    f32->play(0, 0, 0);
    EXPECT_EQ(mix(4), (std::vector<int16_t>{16384, 16384, -32767, -32767, 32767, 32767, 0, 0}));
}

TEST_F(Mixer, ResamplesOtherRates) {
    for (uint32_t rate : {11025u, 22050u, 48000u}) {
        SCOPED_TRACE(rate);
        const uint32_t frames = rate / 10;  // 100 ms
        std::vector<int16_t> s(frames, 8000);
        snd::Buffer* b = make(pcm_format(1, rate, 16), pcm16(s));
        ASSERT_NE(b, nullptr);
        b->play(0, 0, 0);
        const std::vector<int16_t> out = mix(44100 / 5);
        size_t sounding = 0;
        while (sounding < out.size() / 2 && out[2 * sounding] != 0) ++sounding;
        EXPECT_NEAR(double(sounding), 4410.0, 30.0);  // 100 ms at the mix rate
        EXPECT_NEAR(out[2 * 2000], 8000, 80);         // the middle keeps its level
        EXPECT_EQ(out[2 * 2000], out[2 * 2000 + 1]);
        uint32_t status = 1;
        b->get_status(&status);
        EXPECT_EQ(status, 0u);
    }
}

TEST_F(Mixer, VolumeAndPanAttenuate) {
    const int16_t s = 20000;
    auto expect = [&](int32_t hundredths) {
        return hundredths <= -10000 ? 0 : int(std::lround(s * std::pow(10.0, hundredths / 2000.0)));
    };
    const struct {
        int32_t volume, pan;
        int left, right;
        // clang-format off
    } cases[] = {
        {0, 0, s, s},
        {-1200, 0, expect(-1200), expect(-1200)},  // the laser: about a quarter
        {-500, 0, expect(-500), expect(-500)},
        {-10000, 0, 0, 0},
        {0, 10000, 0, s},    // right only
        {0, -10000, s, 0},   // left only
        {0, 2000, expect(-2000), s},
        {-600, -1000, expect(-600), expect(-1600)},
    };
    // clang-format on
    snd::Buffer* b = make_constant(s, s, 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        ASSERT_EQ(b->set_volume(c.volume), snd::kOk);
        ASSERT_EQ(b->set_pan(c.pan), snd::kOk);
        b->set_current_position(0);
        b->play(0, 0, 0);
        const std::vector<int16_t> out = mix(1);
        EXPECT_NEAR(out[0], c.left, 1);
        EXPECT_NEAR(out[1], c.right, 1);
        b->stop();
    }
    // Out of range or without the control: refused, nothing changes.
    int32_t v = 1;
    EXPECT_EQ(b->set_volume(1), snd::kErrInvalidParam);
    EXPECT_EQ(b->set_volume(-10001), snd::kErrInvalidParam);
    EXPECT_EQ(b->set_pan(10001), snd::kErrInvalidParam);
    EXPECT_EQ(b->get_volume(&v), snd::kOk);
    EXPECT_EQ(v, -600);
    snd::Buffer* plain = nullptr;
    ASSERT_EQ(create(pcm_format(1, 44100, 16), 64, &plain, snd::kBufferStatic), snd::kOk);
    EXPECT_EQ(plain->set_volume(-100), snd::kErrControlUnavail);
    EXPECT_EQ(plain->set_pan(100), snd::kErrControlUnavail);
}

TEST_F(Mixer, SumsAndClips) {
    snd::Buffer* a = make_constant(30000, -30000, 10);
    snd::Buffer* b = make_constant(30000, -30000, 10);
    snd::Buffer* c = make_constant(-1000, 500, 10);
    a->play(0, 0, 0);
    c->play(0, 0, 0);
    EXPECT_EQ(mix(1), (std::vector<int16_t>{29000, -29500}));
    b->play(0, 0, 0);
    EXPECT_EQ(mix(1), (std::vector<int16_t>{32767, -32768}));
    // Quieter voices sum without clipping.
    a->set_volume(-602);  // about a half
    b->set_volume(-602);
    EXPECT_NEAR(mix(1)[0], 30000 - 1000, 10);
}

TEST_F(Mixer, StopRewindRestart) {
    snd::Buffer* b = make_ramp(1000);
    uint32_t status = 0, pos = 0;

    b->play(0, 0, 0);
    EXPECT_EQ(b->get_status(&status), snd::kOk);
    EXPECT_EQ(status, snd::kStatusPlaying);
    std::vector<int16_t> out = mix(300);
    EXPECT_EQ(out[0], ramp(0));
    EXPECT_EQ(out[2 * 299], ramp(299));

    // Stop holds the position; playing again goes on from there.
    b->stop();
    b->get_current_position(&pos, nullptr);
    EXPECT_EQ(pos, 300u * 2);
    EXPECT_EQ(mix(10), std::vector<int16_t>(20, 0));
    b->play(0, 0, 0);
    EXPECT_EQ(mix(1)[0], ramp(300));

    // Play while playing changes nothing.
    b->play(0, 0, 0);
    EXPECT_EQ(mix(1)[0], ramp(301));

    // Stop and rewind: the next play starts from the beginning.
    b->stop();
    EXPECT_EQ(b->set_current_position(0), snd::kOk);
    b->play(0, 0, 0);
    EXPECT_EQ(mix(1)[0], ramp(0));

    // Positions are bytes, rounded down to a block; beyond the end refused.
    EXPECT_EQ(b->set_current_position(2 * 500 + 1), snd::kOk);
    EXPECT_EQ(mix(1)[0], ramp(500));
    EXPECT_EQ(b->set_current_position(2000), snd::kErrInvalidParam);

    // Played to its end: silence after the last sample, stopped, back at 0.
    out = mix(600);
    EXPECT_EQ(out[2 * 498], ramp(999));
    EXPECT_EQ(out[2 * 499], 0);
    b->get_status(&status);
    b->get_current_position(&pos, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(pos, 0u);
    b->play(0, 0, 0);
    EXPECT_EQ(mix(1)[0], ramp(0));
}

// A sound started since the last mix can be mixed on its own, to be laid over
// sound mixed before it; the next mix goes on with it from there, as one mix
// of everything would have. Only starting a stopped buffer counts.
TEST_F(Mixer, SoundsStartedSinceTheLastMixAreMixedOnTheirOwn) {
    snd::Buffer* old = make_constant(1000, -1000, 500);
    snd::Buffer* b = make_ramp(100);
    old->play(0, 0, 0);
    mix(10);
    EXPECT_FALSE(snd::mixer().has_fresh());
    old->play(0, 0, 0);  // already playing
    EXPECT_FALSE(snd::mixer().has_fresh());

    b->play(0, 0, 0);
    ASSERT_TRUE(snd::mixer().has_fresh());
    std::vector<int16_t> alone(2 * 30);
    snd::mixer().mix_fresh(alone.data(), 30);
    for (uint32_t i = 0; i < 30; ++i) {
        EXPECT_EQ(alone[2 * i], ramp(i));
        EXPECT_EQ(alone[2 * i + 1], ramp(i));
    }
    EXPECT_TRUE(snd::mixer().has_fresh());  // until the next mix
    const std::vector<int16_t> next = mix(2);
    EXPECT_EQ(next[0], 1000 + ramp(30));
    EXPECT_EQ(next[1], -1000 + ramp(30));
    EXPECT_FALSE(snd::mixer().has_fresh());

    // Restarted (stopped, rewound, played) it counts again; a stop alone does not.
    b->stop();
    EXPECT_FALSE(snd::mixer().has_fresh());
    b->set_current_position(0);
    b->play(0, 0, 0);
    EXPECT_TRUE(snd::mixer().has_fresh());
    mix(1);
    EXPECT_FALSE(snd::mixer().has_fresh());
}

TEST_F(Mixer, LoopingWrapsAround) {
    snd::Buffer* b = make_ramp(100);
    b->play(0, 0, snd::kPlayLooping);
    uint32_t status = 0;
    b->get_status(&status);
    EXPECT_EQ(status, snd::kStatusPlaying | snd::kStatusLooping);
    const std::vector<int16_t> out = mix(250);
    EXPECT_EQ(out[2 * 99], ramp(99));
    EXPECT_EQ(out[2 * 100], ramp(0));
    EXPECT_EQ(out[2 * 249], ramp(49));
}

TEST_F(Mixer, LockRules) {
    snd::Buffer* b = nullptr;
    ASSERT_EQ(create(pcm_format(1, 44100, 16), 100, &b), snd::kOk);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // A lock that wraps: the tail, then the start.
    ASSERT_EQ(b->lock(80, 40, &p1, &n1, &p2, &n2, 0), snd::kOk);
    EXPECT_EQ(n1, 20u);
    EXPECT_EQ(n2, 20u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 80);
    void* q = nullptr;
    uint32_t m = 0;
    EXPECT_EQ(b->lock(0, 10, &q, &m, nullptr, nullptr, 0), snd::kErrInvalidCall);
    EXPECT_EQ(b->unlock(q, 0, nullptr, 0), snd::kErrInvalidParam);  // not what lock gave
    EXPECT_EQ(b->unlock(p1, n1, p2, n2), snd::kOk);
    EXPECT_EQ(b->unlock(p1, n1, p2, n2), snd::kErrInvalidCall);
    EXPECT_EQ(b->lock(100, 1, &p1, &n1, nullptr, nullptr, 0), snd::kErrInvalidParam);
    EXPECT_EQ(b->lock(0, 101, &p1, &n1, nullptr, nullptr, 0), snd::kErrInvalidParam);
    EXPECT_EQ(b->lock(0, 0, &p1, &n1, nullptr, nullptr, 0), snd::kErrInvalidParam);
    // An unfilled buffer plays silence.
    b->play(0, 0, 0);
    EXPECT_EQ(mix(2), std::vector<int16_t>(4, 0));
}

TEST_F(Mixer, FaultsFailTheirCalls) {
    snd::faults().lock = 1;  // the second lock fails, and every later one
    snd::faults().unlock = 0;
    snd::Buffer* b = nullptr;
    ASSERT_EQ(create(pcm_format(1, 44100, 16), 8, &b), snd::kOk);
    void* p = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(b->lock(0, 8, &p, &n, nullptr, nullptr, 0), snd::kOk);
    EXPECT_EQ(b->unlock(p, n, nullptr, 0), snd::kErrFail);
    snd::faults().unlock = -1;
    EXPECT_EQ(b->unlock(p, n, nullptr, 0), snd::kOk);
    EXPECT_EQ(b->lock(0, 8, &p, &n, nullptr, nullptr, 0), snd::kErrFail);
    EXPECT_EQ(b->lock(0, 8, &p, &n, nullptr, nullptr, 0), snd::kErrFail);

    snd::faults().create_buffer = 0;
    snd::Buffer* c = nullptr;
    EXPECT_EQ(create(pcm_format(1, 44100, 16), 8, &c), snd::kErrOutOfMemory);

    snd::faults().cooperative_level = true;
    EXPECT_EQ(sound->set_cooperative_level(nullptr, snd::kCoopNormal), snd::kErrFail);

    for (snd::Buffer* x : buffers) x->release();
    buffers.clear();
    EXPECT_EQ(sound->release(), 0u);
    sound = nullptr;
    snd::faults().create_sound = true;
    snd::Sound* s = reinterpret_cast<snd::Sound*>(1);
    EXPECT_EQ(snd::sound_create(nullptr, &s, nullptr), snd::kErrNoDriver);
    EXPECT_EQ(s, nullptr);
}

// With memory running out at any block, making the sound object or a buffer
// and filling a buffer (at the mix rate and at one that is resampled) fail
// with kErrOutOfMemory; nothing is handed back, nothing leaks, and the sound
// object keeps no reference for a buffer that was not made.
TEST_F(Mixer, RunningOutOfMemoryFailsEachCallWithItsCode) {
    for (const uint32_t rate : {44100u, 22050u}) {
        const snd::WaveFormat format = pcm_format(1, rate, 16);
        EXPECT_GT(testrun::fail_each_block("create_sound_buffer",
                                           [&] {
                                               snd::Buffer* b = nullptr;
                                               const snd::Result r = create(format, 64, &b);
                                               EXPECT_EQ(b == nullptr, snd::failed(r));
                                               return r;
                                           }),
                  0);
        snd::Buffer* b = buffers.back();
        void* p = nullptr;
        uint32_t n = 0;
        EXPECT_GT(testrun::fail_each_block(
                      "unlock",
                      [&] {
                          EXPECT_EQ(b->lock(0, 64, &p, &n, nullptr, nullptr, 0), snd::kOk);
                          const snd::Result r = b->unlock(p, n, nullptr, 0);
                          // A failed unlock leaves the buffer unlocked.
                          return r;
                      }),
                  0);
    }
    for (snd::Buffer* x : buffers) x->release();
    buffers.clear();
    EXPECT_EQ(sound->release(), 0u);
    sound = nullptr;

    EXPECT_GT(testrun::fail_each_block("sound_create",
                                       [] {
                                           snd::Sound* s = nullptr;
                                           const snd::Result r =
                                               snd::sound_create(nullptr, &s, nullptr);
                                           EXPECT_EQ(s == nullptr, snd::failed(r));
                                           if (s != nullptr) {
                                               EXPECT_EQ(s->release(), 0u);
                                           }
                                           EXPECT_FALSE(plat::headless::audio_output_open());
                                           return r;
                                       }),
              0);
}

TEST_F(Mixer, FramesAdvanceTheMixInVirtualTime) {
    // 20 ms a frame is 882 mix frames; 15 ms is 661.5, the half carried over.
    const struct {
        uint32_t tick_step;
        uint32_t frames;
        size_t expected;
    } cases[] = {{20, 3, 3 * 882}, {15, 2, 1323}, {15, 3, 1984}, {0, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick_step);
        // A fresh output: the hook belongs to the sound object's opening.
        sound->release();
        plat::headless::reset();
        plat::headless::config().audio.capture = true;
        plat::headless::config().window.tick_step = c.tick_step;
        ASSERT_EQ(snd::sound_create(nullptr, &sound, nullptr), snd::kOk);
        for (uint32_t f = 0; f < c.frames; ++f) {
            plat::Message m;
            while (plat::message_peek(&m)) {}
        }
        EXPECT_EQ(plat::headless::audio_capture().size(), c.expected * 2);
    }
}

// Time that nobody records is skipped, not mixed: the voices must end up
// exactly where mixing would have left them.
TEST(MixerSkip, MovesVoicesOnAsMixingWould) {
    const struct {
        uint32_t frames, position;
        bool looping;
        uint64_t advance;
        // clang-format off
    } cases[] = {
        {100, 0, false, 99},  {100, 0, false, 100}, {100, 40, false, 1000}, {100, 0, true, 100},
        {100, 0, true, 250},  {100, 100, true, 1},  {100, 30, true, 70},    {100, 30, true, 71},
        {1, 0, true, 513},    {0, 0, true, 5},      {100, 5, true, 0},      {300, 7, false, 256},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.frames << " frames at " << c.position << (c.looping ? " looping" : "")
                     << ", on by " << c.advance);
        snd::Voice mixed, skipped;
        for (snd::Voice* v : {&mixed, &skipped}) {
            v->pcm.assign(size_t(c.frames) * 2, 1000);
            v->frames = c.frames;
            v->position = c.position;
            v->looping = c.looping;
            v->playing = true;
        }
        snd::Mixer by_mixing, by_skipping;
        by_mixing.add(&mixed);
        by_skipping.add(&skipped);
        std::vector<int16_t> out(size_t(c.advance) * 2 + 2);
        by_mixing.mix(out.data(), uint32_t(c.advance));
        by_skipping.skip(c.advance);
        EXPECT_EQ(skipped.playing, mixed.playing);
        EXPECT_EQ(skipped.position, mixed.position);
    }
}

TEST_F(Mixer, WithoutACaptureNothingIsKeptAndTimeStillPasses) {
    plat::headless::config().audio.capture = false;
    snd::Buffer* b = make_constant(1234, -4321, 1000);
    b->play(0, 0, 0);
    plat::headless::mix_ms(10);  // 441 frames
    uint32_t play = 0, status = 0;
    ASSERT_EQ(b->get_current_position(&play, nullptr), snd::kOk);
    EXPECT_EQ(play, 441u * 4);
    // A day of virtual time in one step: the sound has long ended.
    plat::headless::mix_ms(24u * 3600u * 1000u);
    ASSERT_EQ(b->get_status(&status), snd::kOk);
    EXPECT_EQ(status & snd::kStatusPlaying, 0u);
    EXPECT_TRUE(plat::headless::audio_capture().empty());
    EXPECT_EQ(plat::headless::audio_capture().capacity(), 0u);
}

TEST_F(Mixer, CaptureWavHoldsWhatWasMixed) {
    snd::Buffer* b = make_constant(1234, -4321, 100);
    b->play(0, 0, 0);
    plat::headless::mix_ms(10);  // 441 frames: 100 sounding, then silence
    TempDir dir;
    const std::string path = dir.file("capture.wav");
    ASSERT_TRUE(plat::headless::write_audio_capture_wav(path.c_str()));

    // Read back with the game's own reader.
    snd::WaveFormat f{};
    uint32_t size = 0;
    uint8_t* block = nullptr;
    ASSERT_EQ(DSound_Wave_laden(path.c_str(), &f, &size, &block), 1);
    EXPECT_EQ(f.format_tag, 1);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samples_per_sec, 44100u);
    EXPECT_EQ(f.avg_bytes_per_sec, 44100u * 4);
    EXPECT_EQ(f.block_align, 4);
    EXPECT_EQ(f.bits_per_sample, 16);
    ASSERT_EQ(size, 441u * 4);
    std::vector<int16_t> pcm(size / 2);
    std::memcpy(pcm.data(), block, size);
    std::free(block);
    EXPECT_EQ(pcm, plat::headless::audio_capture());
    EXPECT_EQ(pcm[2 * 99], 1234);
    EXPECT_EQ(pcm[2 * 99 + 1], -4321);
    EXPECT_EQ(pcm[2 * 100], 0);

    EXPECT_FALSE(plat::headless::write_audio_capture_wav(dir.file("no/such/folder.wav").c_str()));
}

}  // namespace
