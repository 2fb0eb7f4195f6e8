#include "platform/gfx/soft/frame_scale.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/pixel.h"
#include "platform/gfx/soft/frame_scale_lanes.h"
#include "platform/gfx/soft/span.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx::scale {

Rect place(uint32_t frame_width, uint32_t frame_height, uint32_t target_width,
           uint32_t target_height, Fit fit) {
    if (frame_width == 0 || frame_height == 0 || target_width == 0 || target_height == 0)
        return {0, 0, 0, 0};
    const uint64_t fw = frame_width, fh = frame_height, tw = target_width, th = target_height;
    uint64_t w = 0, h = 0;
    if (fit == Fit::kInteger) {
        const uint64_t k = std::min(tw / fw, th / fh);
        w = fw * k;
        h = fh * k;
    }
    if (w == 0) {
        // Full width when the target is relatively wider than the frame is
        // not, else full height; the other side rounded to the nearest pixel.
        if (tw * fh <= th * fw) {
            w = tw;
            h = std::max<uint64_t>(1, (tw * fh + fw / 2) / fw);
        } else {
            h = th;
            w = std::max<uint64_t>(1, (th * fw + fh / 2) / fh);
        }
    }
    return {uint32_t((tw - w) / 2), uint32_t((th - h) / 2), uint32_t(w), uint32_t(h)};
}

#if defined(__SSE2__)
namespace {

// The 8-bit channels of eight 565 pixels, one per 16-bit lane, widened as
// pixel::widen does.
struct Channels {
    __m128i r, g, b;
};

inline Channels widen8(const uint16_t* in) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i r = _mm_srli_epi16(p, 11),
                  g = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(63)),
                  b = _mm_and_si128(p, _mm_set1_epi16(31));
    return {_mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2)),
            _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4)),
            _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2))};
}

}  // namespace
#endif

void widen_row(const uint16_t* in, uint32_t* out, uint32_t count) {
    // Eight pixels at a time in vector registers: presenting widens every
    // pixel of every frame.
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        const Channels c = widen8(in + i);
        const __m128i gb = _mm_or_si128(_mm_slli_epi16(c.g, 8), c.b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(gb, c.r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(gb, c.r));
    }
#else
    typedef uint16_t Words __attribute__((vector_size(16)));
    typedef uint32_t Wide __attribute__((vector_size(32)));
    for (; i + 8 <= count; i += 8) {
        Words words;
        std::memcpy(&words, in + i, sizeof words);
        const Wide p = __builtin_convertvector(words, Wide);
        const Wide r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        const Wide rgb =
            (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | (b << 3) | (b >> 2);
        std::memcpy(out + i, &rgb, sizeof rgb);
    }
#endif
    for (; i < count; ++i) out[i] = pixel::widen(in[i]);
}

Scaler::Axis Scaler::area_axis(uint32_t source, uint32_t target) {
    // Target pixel i covers [i * source, (i + 1) * source) and source pixel j
    // covers [j * target, (j + 1) * target), both in 1/target source pixels.
    // Weights come from the running sum of the overlaps, so that each
    // pixel's weights add up to exactly 4096.
    Axis axis;
    axis.taps.reserve(target);
    for (uint64_t i = 0; i < target; ++i) {
        const uint64_t begin = i * source, end = begin + source;
        Taps taps{uint32_t(begin / target), 0, uint32_t(axis.weights.size())};
        uint64_t covered = 0;
        uint32_t given = 0;
        for (uint64_t j = taps.first; j * target < end && j < source; ++j) {
            const uint64_t overlap = std::min(end, (j + 1) * target) - std::max(begin, j * target);
            covered += overlap;
            const uint32_t upto = uint32_t((covered * 4096 + source / 2) / source);
            axis.weights.push_back(uint16_t(upto - given));
            given = upto;
            ++taps.count;
        }
        axis.most = std::max(axis.most, taps.count);
        axis.taps.push_back(taps);
    }
    return axis;
}

Scaler::Scaler(uint32_t frame_width, uint32_t frame_height, uint32_t target_width,
               uint32_t target_height, Fit fit)
    : frame_width_(frame_width), frame_height_(frame_height), target_width_(target_width),
      target_height_(target_height), fit_(fit),
      picture_(place(frame_width, frame_height, target_width, target_height, fit)) {
    if (picture_.width == 0) return;
    // The widest loops the processor has, no wider than STERNHATZ_SPANS allows.
    const span::Level level = span::choose();
    if (level == span::kNeon)
        lanes_ = lanes::neon();
    else if (level >= span::kAvx512 && lanes::avx512() != nullptr)
        lanes_ = lanes::avx512();
    else if (level >= span::kAvx2 && lanes::avx2() != nullptr)
        lanes_ = lanes::avx2();
    else if (level >= span::kSse2)
        lanes_ = lanes::sse2();
    if (fit_ == Fit::kSmooth) {
        across_ = area_axis(frame_width_, picture_.width);
        down_ = area_axis(frame_height_, picture_.height);
        pairs_ = (across_.most + 1) / 2;
        pair_first_.resize(picture_.width);
        pair_weights_.assign(size_t(picture_.width + 1) / 2 * pairs_ * 16, 0);
        for (uint32_t x = 0; x < picture_.width; ++x) {
            const Taps& t = across_.taps[x];
            pair_first_[x] = t.first;
            int16_t* w = pair_weights_.data() + (size_t(x / 2) * pairs_ * 16 + (x % 2) * 8);
            for (uint32_t k = 0; k < t.count; ++k)
                for (uint32_t c = 0; c < 4; ++c)
                    w[(k / 2) * 16 + 2 * c + k % 2] = int16_t(across_.weights[t.weight_at + k]);
        }
        channels_.assign((size_t(frame_width_) + 2 * pairs_) * 4, 0);
        ring_.resize(size_t(down_.most) * picture_.width * 4);
        same_as_above_.resize(picture_.height);
        for (uint32_t y = 1; y < picture_.height; ++y) {
            const Taps &a = down_.taps[y - 1], &b = down_.taps[y];
            same_as_above_[y] = a.first == b.first && a.count == b.count &&
                                std::equal(down_.weights.begin() + a.weight_at,
                                           down_.weights.begin() + a.weight_at + a.count,
                                           down_.weights.begin() + b.weight_at);
        }
        rows_.resize(down_.most + 1);
        row_weights_.resize(down_.most + 1);
    } else {
        // Each picture pixel shows the source pixel under its centre.
        column_of_.resize(picture_.width);
        for (uint64_t x = 0; x < picture_.width; ++x)
            column_of_[x] = uint32_t(((2 * x + 1) * frame_width_) / (2 * uint64_t(picture_.width)));
        row_of_.resize(picture_.height);
        for (uint64_t y = 0; y < picture_.height; ++y)
            row_of_[y] = uint32_t(((2 * y + 1) * frame_height_) / (2 * uint64_t(picture_.height)));
        wide_row_.resize(size_t(frame_width_) + 16);
        // The vector pick loads a group's worth of source pixels from the
        // group's first column: it may serve only where each group of
        // columns stays within them, as it does whenever the picture is at
        // least as wide as the frame.
        pick_ = lanes_ != nullptr && lanes_->pick != nullptr;
        const uint32_t group = pick_ ? lanes_->pick_group : 0;
        for (uint32_t x = 0; pick_ && x + group <= picture_.width; x += group)
            pick_ = column_of_[x + group - 1] - column_of_[x] < group;
    }
}

void Scaler::draw(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target,
                  uint32_t target_pitch) {
    draw_borders(target, target_pitch);
    draw_picture(frame, frame_pitch, target, target_pitch);
}

void Scaler::draw_picture(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target,
                          uint32_t target_pitch) {
    if (picture_.width == 0) return;
    if (fit_ == Fit::kSmooth)
        draw_smooth(frame, frame_pitch, target, target_pitch);
    else
        draw_nearest(frame, frame_pitch, target, target_pitch);
}

void Scaler::draw_borders(uint32_t* target, uint32_t target_pitch) const {
    const Rect& p = picture_;
    for (uint32_t y = 0; y < target_height_; ++y) {
        uint32_t* row = target + size_t(y) * target_pitch;
        if (y < p.y || y >= p.y + p.height) {
            std::fill(row, row + target_width_, 0u);
        } else {
            std::fill(row, row + p.x, 0u);
            std::fill(row + p.x + p.width, row + target_width_, 0u);
        }
    }
}

void Scaler::draw_nearest(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target,
                          uint32_t target_pitch) {
    const Rect& p = picture_;
    const bool same_width = p.width == frame_width_;
    uint32_t* previous = nullptr;
    uint32_t previous_source = 0;
    for (uint32_t y = 0; y < p.height; ++y) {
        uint32_t* out = target + size_t(p.y + y) * target_pitch + p.x;
        const uint32_t source = row_of_[y];
        if (previous != nullptr && source == previous_source) {
            std::memcpy(out, previous, size_t(p.width) * 4);  // a repeated row
        } else if (same_width) {
            widen_row(frame + size_t(source) * frame_pitch, out, p.width);
        } else {
            // Widen the source row once, then pick its columns.
            widen_row(frame + size_t(source) * frame_pitch, wide_row_.data(), frame_width_);
            const uint32_t* columns = column_of_.data();
            const uint32_t* wide = wide_row_.data();
            uint32_t x = pick_ ? lanes_->pick(wide, columns, p.width, out) : 0;
            for (; x < p.width; ++x) out[x] = wide[columns[x]];
        }
        previous = out;
        previous_source = source;
    }
}

// The smooth filter works on one axis at a time: each source row is filtered
// across into the ring when the first picture row that covers it needs it,
// then each picture row averages its rows of the ring. In both steps a
// channel is summed in 1/4096ths, 32-bit, and rounded: across to 1/256ths,
// down to 8 bits. The vector code sums two taps at a time with 16-bit
// multiplies; the ring holds each value less 32768 so that it fits 16 signed
// bits, which the down step adds back as 32768 times the sum of its weights.
void Scaler::draw_smooth(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target,
                         uint32_t target_pitch) {
    const Rect& p = picture_;
    const size_t ring_row = size_t(p.width) * 4;
    next_row_ = 0;
    for (uint32_t y = 0; y < p.height; ++y) {
        uint32_t* out = target + size_t(p.y + y) * target_pitch + p.x;
        if (same_as_above_[y]) {
            std::memcpy(out, out - target_pitch, size_t(p.width) * 4);
            continue;
        }
        const Taps& t = down_.taps[y];
        for (; next_row_ < t.first + t.count; ++next_row_)
            filter_across(frame + size_t(next_row_) * frame_pitch,
                          ring_.data() + (next_row_ % down_.most) * ring_row);
        filter_down(t, out);
    }
}

void Scaler::filter_across(const uint16_t* in, int16_t* out) {
    const uint32_t width = picture_.width;
    // The source row as four 16-bit channels a pixel, widened as widen_row does.
    int16_t* ch = channels_.data();
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 8 <= frame_width_; x += 8) {
        const Channels c = widen8(in + x);
        const __m128i r8 = c.r, g8 = c.g, b8 = c.b;
        const __m128i bg_lo = _mm_unpacklo_epi16(b8, g8), bg_hi = _mm_unpackhi_epi16(b8, g8);
        const __m128i r_lo = _mm_unpacklo_epi16(r8, zero), r_hi = _mm_unpackhi_epi16(r8, zero);
        __m128i* to = reinterpret_cast<__m128i*>(ch + 4 * x);
        _mm_storeu_si128(to + 0, _mm_unpacklo_epi32(bg_lo, r_lo));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(bg_lo, r_lo));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(bg_hi, r_hi));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(bg_hi, r_hi));
    }
#endif
    for (; x < frame_width_; ++x)
        for (uint32_t c = 0; c < 3; ++c)
            ch[4 * x + c] = int16_t((pixel::widen(in[x]) >> (8 * c)) & 0xFF);

    const int16_t* w = pair_weights_.data();
    const uint32_t* first = pair_first_.data();
    const uint32_t pairs = pairs_;
    x = lanes_ != nullptr ? lanes_->across(ch, first, w, pairs, width, out) : 0;
    for (; x < width; ++x) {
        const int16_t* from = ch + size_t(first[x]) * 4;
        const int16_t* weights = w + (size_t(x / 2) * pairs * 16 + (x % 2) * 8);
        for (uint32_t c = 0; c < 4; ++c) {
            int32_t sum = 0;
            for (uint32_t k = 0; k < 2 * pairs; ++k)
                sum += weights[(k / 2) * 16 + 2 * c + k % 2] * from[4 * k + c];
            out[4 * x + c] = int16_t(((sum + 8) >> 4) - 32768);
        }
    }
}

void Scaler::filter_down(const Taps& t, uint32_t* out) {
    const uint32_t width = picture_.width;
    const uint16_t* weights = down_.weights.data() + t.weight_at;
    int32_t total = 0;
    // The rows in pairs; an odd last row goes with itself at weight zero.
    const uint32_t pairs = (t.count + 1) / 2;
    for (uint32_t k = 0; k < 2 * pairs; ++k) {
        const uint32_t row = k < t.count ? k : k - 1;
        rows_[k] = ring_.data() + ((t.first + row) % down_.most) * size_t(width) * 4;
        row_weights_[k] = k < t.count ? int16_t(weights[k]) : 0;
        total += row_weights_[k];
    }
    const int32_t add = 32768 * total + (1 << 19);
    uint32_t x = lanes_ != nullptr
                     ? lanes_->down(rows_.data(), row_weights_.data(), pairs, add, width, out)
                     : 0;
    for (; x < width; ++x) {
        uint32_t pixel = 0;
        for (uint32_t c = 0; c < 3; ++c) {
            int32_t sum = add;
            for (uint32_t k = 0; k < 2 * pairs; ++k) sum += row_weights_[k] * rows_[k][4 * x + c];
            pixel |= uint32_t(std::clamp(sum >> 20, 0, 255)) << (8 * c);
        }
        out[x] = pixel;
    }
}

}  // namespace gfx::scale
