// The walks: the runs of a triangle's or a rectangle's rows, pixel by pixel
// with the general rule or with the sprite loops and the wide kernels, each
// kind of walk a function chosen once per triangle.
#include <cmath>

#include "platform/gfx/pixel.h"
#include "platform/gfx/soft/raster.h"

namespace gfx::raster {

namespace {

// How a span moves from one row of a rectangle to the next.
struct RowSteps {
    size_t color, depth;  // pitches
    int64_t z, tu, tv;
    void next(Span& sp) const {
        sp.color += color;
        sp.depth += depth;
        sp.z += z;
        sp.tu += tu;
        sp.tv += tv;
    }
};

inline uint16_t depth_value(int64_t z) {
    const int64_t d = z >> kFrac;
    return uint16_t(std::clamp<int64_t>(d, 0, 65535));
}

// Whether count texel coordinates from start on by step (fixed point) all lie
// in 0 .. size - 1: they are linear, so the first and the last decide.
inline bool texels_inside(int64_t start, int64_t step, int64_t count, uint32_t size) {
    const int64_t first = start >> kFrac, last = (start + step * (count - 1)) >> kFrac;
    return first >= 0 && last >= 0 && first < int64_t(size) && last < int64_t(size);
}

// Colour-keyed sprite texels, white vertex colour, affine coordinates.
// kBlend: 0 none, 1 source alpha. kFlat: the depth is the same along the
// run; kRow: so is the texture row. Both hold for every quad that faces the
// camera, which is every quad of the game.
template <bool kDepth, int kBlend, bool kFlat, bool kRow>
struct SpriteSpan {
    // What a blended run does with a texel that is not transparent, decided
    // once per run from the constant alpha.
    enum Mode { kCopy, kHidden, kMix };

    template <bool kWrap, Mode kMode>
    static void pixels(const Shade& s, const Span& sp, const uint32_t* argb,
                       const uint16_t* rgb565) {
        const uint32_t alpha = s.sprite_alpha;
        uint16_t* const color = sp.color;
        uint16_t* const depth = sp.depth;
        const uint16_t flat_depth = depth_value(sp.z);
        const uint32_t tex_w = s.tex_w, tex_h = s.tex_h;
        const int count = sp.count;
        const int64_t dz = sp.dz, dtu = sp.dtu, dtv = sp.dtv;
        int64_t z = sp.z, tu = sp.tu, tv = sp.tv;
        int i = 0;
        // The wide kernels take a run on one row and depth that stays inside
        // the texture; they leave what they do not draw to the loop below.
        if constexpr (kFlat && kRow && !kWrap && kMode != kHidden) {
            constexpr span::Op kOp = kBlend == 0      ? span::kOpaque
                                     : kMode == kCopy ? span::kKeyed
                                                      : span::kMix;
            if (s.spans != nullptr && s.spans->run[kDepth][kOp] != nullptr &&
                count >= s.spans->min_count[kOp]) {
                i = s.spans->run[kDepth][kOp](span::Row{argb, rgb565, color, depth, count, sp.room,
                                                        tu, dtu, flat_depth, alpha});
                tu += dtu * i;
            }
        }
        for (; i < count; ++i) {
            const uint16_t d = kFlat ? flat_depth : depth_value(z);
            if (!kDepth || d <= depth[i]) {
                if (kDepth) depth[i] = d;
                uint32_t tx = uint32_t(tu >> kFrac);
                if (kWrap && tx >= tex_w) tx = wrap(tu >> kFrac, tex_w);
                size_t idx = tx;
                if (!kRow) {
                    uint32_t ty = uint32_t(tv >> kFrac);
                    if (ty >= tex_h) ty = wrap(tv >> kFrac, tex_h);
                    idx += size_t(ty) * tex_w;
                }
                if (kBlend == 0) {
                    color[i] = rgb565[idx];
                } else if (kMode != kHidden) {
                    const uint32_t texel = argb[idx];
                    if (texel >> 24) {
                        if (kMode == kCopy)
                            color[i] = rgb565[idx];
                        else
                            color[i] = pixel::blend(pixel::lanes_of_argb(texel), alpha, color[i]);
                    }
                }
            }
            if (!kFlat) z += dz;
            tu += dtu;
            if (!kRow) tv += dtv;
        }
    }

    template <bool kWrap>
    static void pixels(const Shade& s, const Span& sp, const uint32_t* argb,
                       const uint16_t* rgb565) {
        if (kBlend == 0 || s.sprite_alpha == 255)
            pixels<kWrap, kCopy>(s, sp, argb, rgb565);
        else if (s.sprite_alpha == 0)
            pixels<kWrap, kHidden>(s, sp, argb, rgb565);
        else
            pixels<kWrap, kMix>(s, sp, argb, rgb565);
    }

    // Where the texels of the span's texture row start (kRow), wrapped.
    static size_t row_start(const Shade& s, const Span& sp) {
        if (!kRow) return 0;
        uint32_t ty = uint32_t(sp.tv >> kFrac);
        if (ty >= s.tex_h) ty = wrap(sp.tv >> kFrac, s.tex_h);
        return size_t(ty) * s.tex_w;
    }

    // A run that stays inside the texture (nearly every run) needs no
    // wrapping test per pixel; u is linear, so its ends decide.
    static bool inside(const Shade& s, const Span& sp) {
        return texels_inside(sp.tu, sp.dtu, sp.count, s.tex_w);
    }

    static void run(const Shade& s, const Span& sp) {
        const size_t row = row_start(s, sp);
        if (inside(s, sp))
            pixels<false>(s, sp, s.argb + row, s.rgb565 + row);
        else
            pixels<true>(s, sp, s.argb + row, s.rgb565 + row);
    }

    // The rows of a rectangle: the same columns in every row, the span moved
    // down a row and its values on by their row steps each time. When u is
    // the same in every row, the wrap test and the alpha mode are decided
    // once for all rows.
    static void rows(const Shade& s, Span sp, int64_t n, const RowSteps& step) {
        if (step.tu != 0) {
            for (int64_t r = 0; r < n; ++r, step.next(sp)) run(s, sp);
            return;
        }
        if (inside(s, sp))
            rows<false>(s, sp, n, step);
        else
            rows<true>(s, sp, n, step);
    }
    template <bool kWrap>
    static void rows(const Shade& s, Span sp, int64_t n, const RowSteps& step) {
        if (kBlend == 0 || s.sprite_alpha == 255)
            rows<kWrap, kCopy>(s, sp, n, step);
        else if (s.sprite_alpha == 0)
            rows<kWrap, kHidden>(s, sp, n, step);
        else
            rows<kWrap, kMix>(s, sp, n, step);
    }
    // Kept out of line: one function a rectangle, with the run's pixel loop
    // inside it.
    template <bool kWrap, Mode kMode>
    [[gnu::noinline]] static void rows(const Shade& s, Span sp, int64_t n, const RowSteps& step) {
        for (int64_t r = 0; r < n; ++r, step.next(sp)) {
            const size_t row = row_start(s, sp);
            pixels<kWrap, kMode>(s, sp, s.argb + row, s.rgb565 + row);
        }
    }
};

uint32_t blend_factor(uint32_t factor, uint32_t a) {
    switch (factor) {
        case kBlendZero: return 0;
        case kBlendSrcAlpha: return a;
        case kBlendInvSrcAlpha: return 255 - a;
        default: return 255;  // one, and factors the game never uses
    }
}

// Everything else: any texture, vertex colour, operation and blend.
template <bool kPerspective>
void generic_span(const Shade& s, Span sp) {
    static_assert(kFrac == 24);
    using pixel::kTables;
    for (int i = 0; i < sp.count; ++i) {
        const uint16_t d = depth_value(sp.z);
        if (!s.depth || d <= sp.depth[i]) {
            uint32_t tr = 255, tg = 255, tb = 255, ta = 255;
            if (s.texture) {
                int64_t tu, tv;
                if (kPerspective) {
                    const float w = 1.0f / sp.iw;
                    tu = to_int(std::floor(double(sp.uw * w) * s.tex_w));
                    tv = to_int(std::floor(double(sp.vw * w) * s.tex_h));
                } else {
                    tu = sp.tu >> kFrac;
                    tv = sp.tv >> kFrac;
                }
                const uint32_t texel =
                    s.argb[size_t(wrap(tv, s.tex_h)) * s.tex_w + wrap(tu, s.tex_w)];
                ta = texel >> 24;
                tr = (texel >> 16) & 0xFF;
                tg = (texel >> 8) & 0xFF;
                tb = texel & 0xFF;
            }
            uint32_t r, g, b, a;
            switch (s.color) {
                case kSrcTexture: r = tr, g = tg, b = tb; break;
                case kSrcModulate:
                    r = pixel::div255_round(tr * s.r);
                    g = pixel::div255_round(tg * s.g);
                    b = pixel::div255_round(tb * s.b);
                    break;
                default: r = s.r, g = s.g, b = s.b; break;
            }
            switch (s.alpha) {
                case kSrcTexture: a = ta; break;
                case kSrcModulate: a = pixel::div255_round(ta * s.a); break;
                default: a = s.a; break;
            }
            if (!s.blend) {
                sp.color[i] = uint16_t(kTables.red[r] | kTables.green[g] | kTables.blue[b]);
            } else if (s.src_blend == kBlendSrcAlpha && s.dest_blend == kBlendInvSrcAlpha) {
                sp.color[i] = pixel::blend(pixel::lanes(r, g, b), a, sp.color[i]);
            } else {
                const uint16_t dst = sp.color[i];
                const uint32_t fs = blend_factor(s.src_blend, a);
                const uint32_t fd = blend_factor(s.dest_blend, a);
                auto mix = [&](uint32_t sc, uint32_t dc) {
                    return std::min<uint32_t>(255, (sc * fs + dc * fd + 127) / 255);
                };
                const uint32_t nr = mix(r, kTables.wide5[dst >> 11]);
                const uint32_t ng = mix(g, kTables.wide6[(dst >> 5) & 63]);
                const uint32_t nb = mix(b, kTables.wide5[dst & 31]);
                sp.color[i] = uint16_t(kTables.red[nr] | kTables.green[ng] | kTables.blue[nb]);
            }
            if (s.depth) sp.depth[i] = d;
        }
        sp.z += sp.dz;
        if (kPerspective) {
            sp.uw += sp.duw;
            sp.vw += sp.dvw;
            sp.iw += sp.diw;
        } else {
            sp.tu += sp.dtu;
            sp.tv += sp.dtv;
        }
    }
}

template <bool kPerspective>
struct GenericSpan {
    static void run(const Shade& s, const Span& sp) { generic_span<kPerspective>(s, sp); }
    static void rows(const Shade& s, Span sp, int64_t n, const RowSteps& step) {
        for (int64_t r = 0; r < n; ++r, step.next(sp)) run(s, sp);
    }
};

// kBounded: the edges bound each row; without, every row runs from col0 to
// col1 (a rectangle).
template <class SpanKind, bool kPerspective, bool kBounded>
void walk_rows(Walk& w, const Shade& shade) {
    if constexpr (!kBounded && !kPerspective) {
        // A rectangle: one span, moved down row by row.
        Span sp{};
        sp.color = w.to.color + size_t(w.first_row) * w.to.color_pitch + size_t(w.col0);
        sp.depth = w.to.depth + size_t(w.first_row) * w.to.depth_pitch + size_t(w.col0);
        sp.count = int(w.col1 - w.col0 + 1);
        sp.room = int(int64_t(std::min(w.to.color_pitch, w.to.depth_pitch)) - w.col0);
        sp.z = w.z, sp.dz = w.zx;
        sp.tu = w.u, sp.dtu = w.ux;
        sp.tv = w.v, sp.dtv = w.vx;
        const RowSteps step{w.to.color_pitch, w.to.depth_pitch, w.zy, w.uy, w.vy};
        SpanKind::rows(shade, sp, w.last_row - w.first_row + 1, step);
        return;
    }
    for (int64_t py = w.first_row; py <= w.last_row; ++py) {
        int64_t left = w.col0, right = w.col1;
        for (int k = 0; kBounded && k < w.nbounds; ++k) {
            Walk::Bound& bd = w.bounds[k];
            if (bd.left)
                left = std::max(left, bd.q);
            else
                right = std::min(right, bd.q);
            bd.q += bd.dq;
            bd.rem += bd.drem;
            if (bd.rem >= bd.div) {
                bd.rem -= bd.div;
                ++bd.q;
            }
        }
        if (!kBounded || left <= right) {
            const int64_t off = left - w.col0;
            Span sp;
            sp.color = w.to.color + size_t(py) * w.to.color_pitch + size_t(left);
            sp.depth = w.to.depth + size_t(py) * w.to.depth_pitch + size_t(left);
            sp.count = int(right - left + 1);
            sp.room = int(int64_t(std::min(w.to.color_pitch, w.to.depth_pitch)) - left);
            sp.z = w.z + w.zx * off;
            sp.dz = w.zx;
            sp.tu = w.u + w.ux * off;
            sp.dtu = w.ux;
            sp.tv = w.v + w.vx * off;
            sp.dtv = w.vx;
            if (kPerspective) {
                const double cx = double(left), cy = double(py);
                sp.uw = float(w.puw.at(cx, cy));
                sp.vw = float(w.pvw.at(cx, cy));
                sp.iw = float(w.piw.at(cx, cy));
                sp.duw = float(w.puw.dx);
                sp.dvw = float(w.pvw.dx);
                sp.diw = float(w.piw.dx);
            } else {
                sp.uw = sp.duw = sp.vw = sp.dvw = sp.iw = sp.diw = 0.0f;
            }
            SpanKind::run(shade, sp);
        }
        w.z += w.zy;
        w.u += w.uy;
        w.v += w.vy;
    }
}

template <bool kDepth, int kBlend, bool kBounded>
WalkFn sprite_walk(bool flat, bool row) {
    if (flat && row) return walk_rows<SpriteSpan<kDepth, kBlend, true, true>, false, kBounded>;
    if (flat) return walk_rows<SpriteSpan<kDepth, kBlend, true, false>, false, kBounded>;
    if (row) return walk_rows<SpriteSpan<kDepth, kBlend, false, true>, false, kBounded>;
    return walk_rows<SpriteSpan<kDepth, kBlend, false, false>, false, kBounded>;
}

template <bool kBounded>
WalkFn sprite_walk(const Shade& s, bool flat, bool row) {
    if (s.blend)
        return s.depth ? sprite_walk<true, 1, kBounded>(flat, row)
                       : sprite_walk<false, 1, kBounded>(flat, row);
    return s.depth ? sprite_walk<true, 0, kBounded>(flat, row)
                   : sprite_walk<false, 0, kBounded>(flat, row);
}

}  // namespace

// The walk of a triangle (bounded by its edges) or of a rectangle.
WalkFn choose_walk(const Shade& s, bool perspective, bool flat, bool row, bool bounded) {
    if (s.texture && !perspective && s.sprite)
        return bounded ? sprite_walk<true>(s, flat, row) : sprite_walk<false>(s, flat, row);
    if (perspective) return walk_rows<GenericSpan<true>, true, true>;
    return walk_rows<GenericSpan<false>, false, true>;
}

// A sprite rectangle at one depth whose rows all read the same texel columns
// (a quad facing the camera, as every quad of the game does) goes to the wide
// kernels in one call, which work out what each group of pixels reads once
// for all rows. False when it does not qualify or the kernel declines: the
// caller then walks the rows.
bool draw_block(const Shade& s, const Walk& w) {
    if (s.spans == nullptr || !s.sprite || w.zx != 0 || w.zy != 0 || w.uy != 0 || w.vx != 0)
        return false;
    span::Op op = span::kOpaque;
    // At alpha 0 the blend gives back every destination pixel as it was
    // (Pixel.BlendMatchesTheChannelFormula), so the mixing kernel draws what a
    // hidden sprite draws: its depth alone.
    if (s.blend) op = s.sprite_alpha == 255 ? span::kKeyed : span::kMix;
    const span::BlockKernel kernel = s.spans->block[s.depth][op];
    if (kernel == nullptr) return false;
    const int64_t count = w.col1 - w.col0 + 1, rows = w.last_row - w.first_row + 1;
    // Every texel read lies inside the texture: along a row, and down the rows.
    if (!texels_inside(w.u, w.ux, count, s.tex_w) || !texels_inside(w.v, w.vy, rows, s.tex_h))
        return false;
    const span::Block b{s.argb,
                        s.rgb565,
                        s.tex_w,
                        w.to.color + size_t(w.first_row) * w.to.color_pitch + size_t(w.col0),
                        w.to.depth + size_t(w.first_row) * w.to.depth_pitch + size_t(w.col0),
                        w.to.color_pitch,
                        w.to.depth_pitch,
                        int(count),
                        int(rows),
                        w.u,
                        w.ux,
                        w.v,
                        w.vy,
                        depth_value(w.z),
                        s.sprite_alpha,
                        int(int64_t(std::min(w.to.color_pitch, w.to.depth_pitch)) - w.col0)};
    return kernel(b);
}

void draw_span(const Shade& s, const Span& sp) { generic_span<false>(s, sp); }

}  // namespace gfx::raster
