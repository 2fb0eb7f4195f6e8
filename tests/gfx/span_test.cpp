// The wide sprite kernels of every level this processor has, against the
// per-pixel formula, on random runs at the edges of their buffers.
#include "platform/gfx/soft/span.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "gfx_fixture.h"
#include "platform/gfx/pixel.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace gfx;

constexpr int kFrac = 24;
constexpr int64_t kOne = int64_t(1) << kFrac;

// n elements between two unreadable pages, against the first or the last:
// a kernel that touches one element too far faults (gathers escape ASan).
template <class T>
class Guarded {
public:
    Guarded(size_t n, bool at_end) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t bytes = n * sizeof(T);
        inner_ = (bytes + page - 1) / page * page;
        total_ = inner_ + 2 * page;
        mem_ = static_cast<char*>(
            mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (mem_ == MAP_FAILED) std::abort();
        mprotect(mem_, page, PROT_NONE);
        mprotect(mem_ + page + inner_, page, PROT_NONE);
        data = reinterpret_cast<T*>(mem_ + page + (at_end ? inner_ - bytes : 0));
    }
    ~Guarded() { munmap(mem_, total_); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    T* data;

private:
    char* mem_;
    size_t inner_, total_;
};

// What the rasterizer's scalar loop does with pixels first..count-1 of a run.
void reference(const span::Row& r, span::Op op, bool depth_test, int first) {
    for (int i = first; i < r.count; ++i) {
        if (depth_test) {
            if (r.z > r.depth[i]) continue;
            r.depth[i] = r.z;
        }
        const uint32_t texel = r.argb[(r.tu + r.dtu * i) >> kFrac];
        const uint16_t narrowed = r.rgb565[(r.tu + r.dtu * i) >> kFrac];
        if (op == span::kOpaque)
            r.color[i] = narrowed;
        else if (texel >> 24)
            r.color[i] = op == span::kKeyed
                             ? narrowed
                             : pixel::blend(pixel::lanes_of_argb(texel), r.alpha, r.color[i]);
    }
}

struct Case {
    uint32_t tex_w;
    double step;  // texels per pixel
};

// Steps below, at and above one texel a pixel, both directions, and one too
// steep for the wide path of some levels.
constexpr Case kCases[] = {{32, 0.25},  {32, 0.5},  {32, 0.999}, {16, 1.0},   {32, 1.001},
                           {218, 1.77}, {300, 3.9}, {256, 7.5},  {32, -0.9},  {218, -1.0},
                           {300, -2.3}, {8, 0.0},   {36, 0.889}, {24, 1.4545}};
constexpr uint32_t kTexelAlpha[] = {0, 1, 128, 254, 255};
constexpr uint32_t kMixAlpha[] = {0, 1, 2, 127, 128, 254};

// Random texels of every kind of alpha, and the same narrowed.
void fill(std::mt19937& rng, uint32_t* argb, uint16_t* rgb565, size_t n) {
    for (size_t t = 0; t < n; ++t) {
        argb[t] = (kTexelAlpha[rng() % 5] << 24) | (rng() & 0xFFFFFF);
        rgb565[t] = pixel::pack_argb(argb[t]);
    }
}

// Random pixels, and depths against z by pattern: 0 all pass, 1 all fail,
// 2 mixed, 3 ties.
void fill(std::mt19937& rng, uint16_t* color, uint16_t* depth, size_t n, uint16_t z, int pattern) {
    for (size_t k = 0; k < n; ++k) {
        color[k] = uint16_t(rng());
        const uint16_t above = z == 65535 ? z : uint16_t(z + 1 + rng() % 9);
        const uint16_t below = z == 0 ? z : uint16_t(z - 1 - rng() % 9);
        depth[k] = pattern == 0   ? above
                   : pattern == 1 ? below
                   : pattern == 2 ? (rng() % 2 ? above : below)
                                  : z;
    }
}

int between(std::mt19937& rng, int lo, int hi) { return int(rng() % uint32_t(hi - lo + 1)) + lo; }

// A texture of n random texels, argb and narrowed, against the first or the
// last of its unreadable pages.
struct Texels {
    Texels(std::mt19937& rng, size_t n, bool at_end) : argb(n, at_end), rgb565(n, at_end) {
        fill(rng, argb.data, rgb565.data, n);
    }
    Guarded<uint32_t> argb;
    Guarded<uint16_t> rgb565;
};

// A run inside one texture row of c, at about c's step: its step, its count
// of pixels (at most longest) and its first texel, the run touching the row's
// first or last texel now and then.
struct Run {
    int64_t dtu;
    int count;
    int64_t tu;
};
Run run_in_row(std::mt19937& rng, const Case& c, int round, int longest) {
    Run run;
    run.dtu = int64_t(c.step * kOne) + between(rng, -3, 3) * (c.step != 0);
    const int64_t span_w = int64_t(c.tex_w) * kOne - 1;
    const int64_t reach = run.dtu < 0 ? -run.dtu : run.dtu;
    const int most = reach == 0 ? longest : int(std::min<int64_t>(longest, span_w / reach + 1));
    run.count = between(rng, 1, most);
    const int64_t length = reach * (run.count - 1);
    run.tu = int64_t(rng() % uint64_t(span_w - length + 1));
    if (round % 5 == 1) run.tu = 0;
    if (round % 5 == 2) run.tu = span_w - length;
    if (run.dtu < 0) run.tu += length;
    return run;
}

// Pixels after a run to the end of its buffer's row, by round.
constexpr int kExtra[] = {0, 0, 1, 3, 7, 15, 40};

}  // namespace

TEST(Span, EveryLevelDrawsWhatTheScalarLoopDraws) {
    std::mt19937 rng(11);
    auto pick = [&rng](int lo, int hi) { return between(rng, lo, hi); };
    int levels = 0;
    for (int level = span::kSse2; level < span::kLevels; ++level) {
        const span::Kernels* set = span::kernels(span::Level(level));
        if (set == nullptr) continue;
        ++levels;
        SCOPED_TRACE(span::name(span::Level(level)));
        int wide = 0;  // runs the kernel drew at least in part
        for (const Case& c : kCases)
            for (int round = 0; round < 150; ++round) {
                const span::Op op = span::Op(round % span::kOps);
                const bool depth_test = (round / span::kOps) % 2 == 0;
                const span::Kernel kernel = set->run[depth_test][op];
                if (kernel == nullptr) continue;
                // The texture row first or last in its allocation.
                const auto [dtu, count, tu] = run_in_row(rng, c, round, 70);
                const uint32_t rows = 3;
                const bool last_row = round % 2 == 1;
                const Texels tex(rng, size_t(c.tex_w) * rows, last_row);
                // The run in the last row of its buffers, ending at the row's end
                // or a little before it.
                const int start = pick(0, 3);
                const int width = start + count + kExtra[round % 7];
                Guarded<uint16_t> color(width, true), depth(width, true);
                const uint16_t z = uint16_t(rng());
                fill(rng, color.data, depth.data, size_t(width), z, round % 4);
                const std::vector<uint16_t> color0(color.data, color.data + width);
                const std::vector<uint16_t> depth0(depth.data, depth.data + width);

                const size_t row0 = last_row ? (rows - 1) * c.tex_w : 0;
                span::Row r{tex.argb.data + row0,
                            tex.rgb565.data + row0,
                            color.data + start,
                            depth.data + start,
                            count,
                            width - start,
                            tu,
                            dtu,
                            z,
                            op == span::kMix ? kMixAlpha[rng() % 6] : 255};
                const int drawn = kernel(r);
                ASSERT_GE(drawn, 0);
                ASSERT_LE(drawn, count);
                wide += drawn > 0;
                reference(r, op, depth_test, drawn);
                const std::vector<uint16_t> got_color(color.data, color.data + width);
                const std::vector<uint16_t> got_depth(depth.data, depth.data + width);
                std::copy(color0.begin(), color0.end(), color.data);
                std::copy(depth0.begin(), depth0.end(), depth.data);
                reference(r, op, depth_test, 0);
                ASSERT_EQ(got_color, std::vector<uint16_t>(color.data, color.data + width))
                    << "count " << count << " dtu " << dtu << " tu " << tu << " op " << op
                    << " depth " << depth_test << " drawn " << drawn;
                ASSERT_EQ(got_depth, std::vector<uint16_t>(depth.data, depth.data + width));
            }
        // A kernel that never draws would pass the comparison above.
        EXPECT_GT(wide, 300);
    }
    if (levels == 0) GTEST_SKIP() << "no wide kernels on this processor";
}

// Whole rectangles in one call: every row is the scalar loop's run on its
// texture row. The rectangle sits at the last pixel of its buffers now and
// then, and reads the texture's first or last texels.
TEST(Span, EveryLevelDrawsWholeRectanglesAsTheScalarLoopDoes) {
    std::mt19937 rng(12);
    auto pick = [&rng](int lo, int hi) { return between(rng, lo, hi); };
    int levels = 0;
    for (int level = span::kSse2; level < span::kLevels; ++level) {
        const span::Kernels* set = span::kernels(span::Level(level));
        if (set == nullptr || set->block[1][span::kMix] == nullptr) continue;
        ++levels;
        SCOPED_TRACE(span::name(span::Level(level)));
        int drawn = 0;  // blocks a kernel took
        for (const Case& c : kCases)
            for (int round = 0; round < 120; ++round) {
                const span::Op op = span::Op(round % span::kOps);
                const bool depth_test = (round / span::kOps) % 2 == 0;
                const span::BlockKernel kernel = set->block[depth_test][op];
                if (kernel == nullptr) continue;
                const uint32_t tex_h = 1 + rng() % 24;
                const auto [dtu, count, tu] = run_in_row(rng, c, round, round % 3 == 0 ? 40 : 300);
                // Down the texture: forwards, backwards or on one texture row.
                const int rows = pick(1, 20);
                const double down =
                    std::initializer_list<double>{0.0, 0.3, 1.0, 1.7, -1.2}.begin()[rng() % 5];
                const int64_t dtv = int64_t(down * kOne) + pick(-3, 3) * (down != 0);
                const int64_t reach_v = (dtv < 0 ? -dtv : dtv) * (rows - 1);
                const int64_t span_h = int64_t(tex_h) * kOne - 1;
                if (reach_v > span_h) continue;
                int64_t tv = int64_t(rng() % uint64_t(span_h - reach_v + 1));
                if (dtv < 0) tv += reach_v;
                const bool at_end = round % 2 == 1;
                const Texels tex(rng, size_t(c.tex_w) * tex_h, at_end);
                // Buffers of pitch pixels a row, the rectangle ending at the last
                // pixel of the last row or a little before it.
                const int left = pick(0, 5);
                const int pitch =
                    left + count + kExtra[round % 7] + (round % 4 == 0 ? 0 : pick(0, 9));
                const int first_row = pick(0, 2);
                // Pixels after the last row's end, as far as the next row would go.
                const int slack = std::min(pick(0, 20), pitch - left - count);
                const size_t size =
                    size_t(pitch) * (first_row + rows) - (pitch - left - count) + slack;
                Guarded<uint16_t> color(size, true), depth(size, true);
                const uint16_t z = uint16_t(rng());
                fill(rng, color.data, depth.data, size, z, round % 4);
                const std::vector<uint16_t> color0(color.data, color.data + size);
                const std::vector<uint16_t> depth0(depth.data, depth.data + size);
                const size_t corner = size_t(first_row) * pitch + left;
                // The rows' room to the end of their buffers, or not known.
                const int room = round % 3 == 1 ? 0 : count + slack;
                const uint32_t alpha = op == span::kMix ? kMixAlpha[rng() % 6] : 255;
                const span::Block b{tex.argb.data,
                                    tex.rgb565.data,
                                    c.tex_w,
                                    color.data + corner,
                                    depth.data + corner,
                                    size_t(pitch),
                                    size_t(pitch),
                                    count,
                                    rows,
                                    tu,
                                    dtu,
                                    tv,
                                    dtv,
                                    z,
                                    alpha,
                                    room};
                if (!kernel(b)) {
                    ASSERT_EQ(std::vector<uint16_t>(color.data, color.data + size), color0);
                    ASSERT_EQ(std::vector<uint16_t>(depth.data, depth.data + size), depth0);
                    continue;
                }
                ++drawn;
                const std::vector<uint16_t> got_color(color.data, color.data + size);
                const std::vector<uint16_t> got_depth(depth.data, depth.data + size);
                std::copy(color0.begin(), color0.end(), color.data);
                std::copy(depth0.begin(), depth0.end(), depth.data);
                for (int k = 0; k < rows; ++k) {
                    const size_t row = size_t((tv + dtv * k) >> kFrac) * c.tex_w;
                    const span::Row r{tex.argb.data + row,
                                      tex.rgb565.data + row,
                                      b.color + size_t(k) * pitch,
                                      b.depth + size_t(k) * pitch,
                                      count,
                                      0,
                                      tu,
                                      dtu,
                                      z,
                                      alpha};
                    reference(r, op, depth_test, 0);
                }
                ASSERT_EQ(got_color, std::vector<uint16_t>(color.data, color.data + size))
                    << "count " << count << " rows " << rows << " dtu " << dtu << " tu " << tu
                    << " dtv " << dtv << " op " << op << " depth " << depth_test;
                ASSERT_EQ(got_depth, std::vector<uint16_t>(depth.data, depth.data + size));
            }
        // Levels with whole-rectangle kernels take most of these.
        EXPECT_GT(drawn, 400);
    }
    if (levels == 0) GTEST_SKIP() << "no whole-rectangle kernels on this processor";
}

TEST(Span, TheEnvironmentKeepsTheLevelDown) {
    const testenv::Kept kept("STERNHATZ_SPANS");
    unsetenv("STERNHATZ_SPANS");
    const span::Level widest = span::choose();
    struct Case {
        const char* asked;
        span::Level want;
    };
#if defined(__aarch64__)
    // NEON is every 64-bit ARM processor's; an x86 name keeps it at the plain loops.
    EXPECT_EQ(widest, span::kNeon);
    const Case cases[] = {{"scalar", span::kScalar}, {"sse2", span::kScalar},
                          {"avx2", span::kScalar},   {"avx512", span::kScalar},
                          {"neon", widest},          {"no such level", widest}};
#else
    const Case cases[] = {{"scalar", span::kScalar},
                          {"sse2", std::min(widest, span::kSse2)},
                          {"avx2", std::min(widest, span::kAvx2)},
                          {"avx512", widest},
                          {"neon", widest},
                          {"no such level", widest}};
#endif
    for (const auto& c : cases) {
        setenv("STERNHATZ_SPANS", c.asked, 1);
        EXPECT_EQ(span::choose(), c.want) << c.asked;
        EXPECT_EQ(span::choose() == span::kScalar, span::kernels(span::choose()) == nullptr);
    }
}

// Whole draws through the device: every level gives the frame and depth
// buffer of the scalar loop, for copied, blended and unblended sprites of
// several sizes, one reaching the last pixel of the buffers.
TEST(Span, EveryLevelDrawsTheSameSprites) {
    using gfx_test::V;
    static constexpr uint32_t kW = 96, kH = 64;
    std::vector<uint32_t> texels(32 * 32);
    for (uint32_t i = 0; i < texels.size(); ++i)
        texels[i] = (i * 7 % 5 == 0) ? 0u : (0xFF000000u | (i * 2654435761u >> 8));
    auto frame = [&](const char* level) {
        setenv("STERNHATZ_SPANS", level, 1);
        gfx::SoftDevice* dev = nullptr;
        EXPECT_EQ(gfx::device_create(kW, kH, &dev), gfx::kOk);
        unsetenv("STERNHATZ_SPANS");
        dev->set_fvf(0x112);
        dev->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF203040, 1.0f, 0);
        gfx::Texture* t = gfx_test::make_texture(32, 32, texels);
        dev->set_texture(0, t);
        t->release();
        auto at = [](float x, float y, float z, float u, float v) {
            return V{x / kW * 2 - 1, 1 - y / kH * 2, z, 0, 0, -1, u, v};
        };
        // mirror turns the texture over in both directions.
        auto quad = [&](float x0, float y0, float x1, float y1, float z, bool mirror = false) {
            const float a = mirror ? 1.0f : 0.0f, b = 1.0f - a;
            const V q[6] = {at(x0, y0, z, a, a), at(x1, y0, z, b, a), at(x0, y1, z, a, b),
                            at(x1, y0, z, b, a), at(x1, y1, z, b, b), at(x0, y1, z, a, b)};
            dev->begin_scene();
            dev->draw_primitive_up(gfx::kPtTriangleList, 2, q, sizeof(V));
            dev->end_scene();
        };
        gfx::Material m{};
        m.ambient = {1, 1, 1, 0.5f};
        m.emissive = {1, 1, 1, 0};
        m.diffuse = {0, 0, 0, 0.5f};
        dev->set_material(&m);
        dev->set_render_state(gfx::kRsAmbient, 0xFFFFFFFF);
        dev->set_render_state(gfx::kRsAlphaBlendEnable, 1);
        dev->set_render_state(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
        dev->set_render_state(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
        quad(2.3f, 1.6f, 38.3f, 37.6f, 0.5f);  // an object: copied
        quad(30.5f, 20.2f, 45.5f, 42.2f, 0.4f);
        quad(-5.0f, 40.0f, 80.0f, 52.0f, 0.6f);  // partly hidden
        dev->set_texture_stage_state(0, gfx::kTssAlphaOp, gfx::kTopModulate);
        for (int k = 0; k < 12; ++k)  // particles: blended
            quad(4.0f + 6.7f * k, 10.0f + 3.1f * k, 22.0f + 6.7f * k, 28.0f + 3.1f * k, 0.45f);
        quad(60.2f, 30.7f, float(kW) + 3, float(kH) + 2, 0.3f);
        quad(8.6f, 33.1f, 27.6f, 49.1f, 0.35f, true);        // mirrored: texels read backwards
        dev->set_render_state(gfx::kRsAlphaBlendEnable, 0);  // unblended
        quad(50.0f, 2.0f, 93.0f, 9.0f, 0.2f);
        dev->set_render_state(gfx::kRsZEnable, gfx::kZFalse);
        quad(70.0f, 12.0f, 95.9f, 30.0f, 0.9f);
        std::vector<uint16_t> out(dev->back_buffer()->pixels(),
                                  dev->back_buffer()->pixels() + kW * kH);
        out.insert(out.end(), dev->depth_buffer(), dev->depth_buffer() + kW * kH);
        dev->release();
        return out;
    };
    const std::vector<uint16_t> scalar = frame("scalar");
    for (const char* level : {"sse2", "avx2", "avx512"}) EXPECT_EQ(frame(level), scalar) << level;
}
