/*
 * Fits a 16-bit R5G6B5 frame into a 32-bit target, keeping its proportions and painting zero
 * around it. The constructor fixes the picture's rectangle once and builds the tables for the
 * chosen fit: taps and weights for the smooth filter, or one source column and row per picture
 * pixel otherwise. Each draw then clears the borders and fills the rectangle by walking those
 * tables, so a change of size or fit needs a new Scaler. Draws write to scratch rows held in the
 * object, so two draws on one Scaler must not overlap.
 */
#include "platform/gfx/frame_scale.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/pixel.h"

namespace gfx::scale {

// A 640 x 480 frame in a 1920 x 1080 target becomes 1440 x 1080 at (240, 0); with kInteger the
// factor is min(3, 2) = 2, giving 1280 x 960 at (320, 60).
Rect place(uint32_t frame_width, uint32_t frame_height, uint32_t target_width,
           uint32_t target_height, Fit fit) {
    if (frame_width == 0 || frame_height == 0 || target_width == 0 || target_height == 0)
        return {0, 0, 0, 0};
    // The products below can exceed 32 bits, hence the 64-bit copies.
    const uint64_t fw = frame_width, fh = frame_height, tw = target_width, th = target_height;
    uint64_t w = 0, h = 0;
    if (fit == Fit::kInteger) {
        // The factor is 0 when the target is smaller than the frame on either side; w then stays 0
        // and the proportional fit below takes over.
        const uint64_t k = std::min(tw / fw, th / fh);
        w = fw * k;
        h = fh * k;
    }
    if (w == 0) {
        // Full width when the target is relatively wider than the frame is
        // not, else full height; the other side rounded to the nearest pixel.
        if (tw * fh <= th * fw) {
            w = tw;
            // At least one pixel, since a very flat frame could round to nothing, and a width of 0
            // means "no picture" to the Scaler.
            h = std::max<uint64_t>(1, (tw * fh + fw / 2) / fw);
        } else {
            h = th;
            w = std::max<uint64_t>(1, (th * fw + fh / 2) / fh);
        }
    }
    return {uint32_t((tw - w) / 2), uint32_t((th - h) / 2), uint32_t(w), uint32_t(h)};
}

void widen_row(const uint16_t* in, uint32_t* out, uint32_t count) {
    // Eight pixels at a time in vector registers: presenting widens every
    // pixel of every frame, and this is most of what it costs.
    typedef uint16_t Words __attribute__((vector_size(16)));
    // The lanes widen to 32 bits before the shifts, because red moves up to bits 16 to 23.
    typedef uint32_t Wide __attribute__((vector_size(32)));
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Words words;
        std::memcpy(&words, in + i, sizeof words);
        const Wide p = __builtin_convertvector(words, Wide);
        const Wide r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        // Repeating the top bits maps full intensity to 255: red 31 gives 248 | 7.
        const Wide rgb =
            (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | (b << 3) | (b >> 2);
        std::memcpy(out + i, &rgb, sizeof rgb);
    }
    // The last count % 8 pixels; both paths must give the same colours, or the right edge of a row
    // would differ.
    for (; i < count; ++i) out[i] = pixel::widen(in[i]);
}

// For source 3 and target 2, pixel 0 covers [0, 3): overlaps 2 and 1 give running sums 2731 and
// 4096, so weights 2731 and 1365. Pixel 1 starts at source pixel 1 with 1365 and 2731.
Scaler::Axis Scaler::area_axis(uint32_t source, uint32_t target) {
    // Target pixel i covers [i * source, (i + 1) * source) and source pixel j
    // covers [j * target, (j + 1) * target), both in 1/target source pixels.
    // Weights come from the running sum of the overlaps, so that each
    // pixel's weights add up to exactly 4096.
    Axis axis;
    axis.taps.reserve(target);
    for (uint64_t i = 0; i < target; ++i) {
        const uint64_t begin = i * source, end = begin + source;
        // The position in weights is kept as an index, since the vector may still move as it
        // grows.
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
        axis.taps.push_back(taps);
    }
    return axis;
}

Scaler::Scaler(uint32_t frame_width, uint32_t frame_height, uint32_t target_width,
               uint32_t target_height, Fit fit)
    : frame_width_(frame_width), frame_height_(frame_height), target_width_(target_width),
      target_height_(target_height), fit_(fit),
      picture_(place(frame_width, frame_height, target_width, target_height, fit)) {
    // With no picture the tables stay empty; draw makes the same test before using them.
    if (picture_.width == 0) return;
    if (fit_ == Fit::kSmooth) {
        across_ = area_axis(frame_width_, picture_.width);
        down_ = area_axis(frame_height_, picture_.height);
        filtered_.resize(size_t(frame_height_) * picture_.width * 3);
    } else {
        // Each picture pixel shows the source pixel under its centre.
        column_of_.resize(picture_.width);
        // Doubling both sides keeps the half-pixel centre in integers: 2 source columns over 4
        // give 0, 0, 1, 1. The result stays below frame_width_.
        for (uint64_t x = 0; x < picture_.width; ++x)
            column_of_[x] = uint32_t(((2 * x + 1) * frame_width_) / (2 * uint64_t(picture_.width)));
        row_of_.resize(picture_.height);
        for (uint64_t y = 0; y < picture_.height; ++y)
            row_of_[y] = uint32_t(((2 * y + 1) * frame_height_) / (2 * uint64_t(picture_.height)));
        picked_.resize(picture_.width);
    }
    wide_row_.resize(frame_width_);
}

void Scaler::draw(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target,
                  uint32_t target_pitch) {
    draw_borders(target, target_pitch);
    if (picture_.width == 0) return;
    if (fit_ == Fit::kSmooth)
        draw_smooth(frame, frame_pitch, target, target_pitch);
    else
        draw_nearest(frame, frame_pitch, target, target_pitch);
}

// An empty picture has height 0, so every row takes the first branch and the whole target is
// cleared.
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
    // At equal widths column_of_ would map each column to itself, so the pick can be skipped.
    const bool same_width = p.width == frame_width_;
    uint32_t* previous = nullptr;
    uint32_t previous_source = 0;
    for (uint32_t y = 0; y < p.height; ++y) {
        uint32_t* out = target + size_t(p.y + y) * target_pitch + p.x;
        const uint32_t source = row_of_[y];
        // row_of_ never decreases, so picture rows sharing a source row are adjacent and comparing
        // with the last one is enough. The copy reads back from the target.
        if (previous != nullptr && source == previous_source) {
            std::memcpy(out, previous, size_t(p.width) * 4);  // a repeated row
        } else if (same_width) {
            widen_row(frame + size_t(source) * frame_pitch, out, p.width);
        } else {
            // Pick the columns from the 16-bit row, then widen them all at once.
            const uint16_t* in = frame + size_t(source) * frame_pitch;
            const uint32_t* columns = column_of_.data();
            uint16_t* picked = picked_.data();
            for (uint32_t x = 0; x < p.width; ++x) picked[x] = in[columns[x]];
            widen_row(picked, out, p.width);
        }
        previous = out;
        previous_source = source;
    }
}

void Scaler::draw_smooth(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target,
                         uint32_t target_pitch) {
    const Rect& p = picture_;
    // Across: every source row becomes p.width pixels, 8.8 fixed point per channel.
    for (uint32_t sy = 0; sy < frame_height_; ++sy) {
        widen_row(frame + size_t(sy) * frame_pitch, wide_row_.data(), frame_width_);
        uint16_t* out = filtered_.data() + size_t(sy) * p.width * 3;
        for (uint32_t x = 0; x < p.width; ++x) {
            const Taps& t = across_.taps[x];
            const uint16_t* w = across_.weights.data() + t.weight_at;
            uint32_t r = 0, g = 0, b = 0;
            for (uint32_t k = 0; k < t.count; ++k) {
                const uint32_t c = wide_row_[t.first + k];
                r += w[k] * (c >> 16);
                g += w[k] * ((c >> 8) & 0xFF);
                b += w[k] * (c & 0xFF);
            }
            // The weights carry 12 fraction bits; dropping 4 with rounding leaves 8. A full
            // channel gives 255 * 4096 / 16 = 65280, which still fits 16 bits.
            out[3 * x + 0] = uint16_t((r + 8) >> 4);
            out[3 * x + 1] = uint16_t((g + 8) >> 4);
            out[3 * x + 2] = uint16_t((b + 8) >> 4);
        }
    }
    // Down: each picture row averages the filtered rows it covers.
    for (uint32_t y = 0; y < p.height; ++y) {
        const Taps& t = down_.taps[y];
        const uint16_t* w = down_.weights.data() + t.weight_at;
        uint32_t* out = target + size_t(p.y + y) * target_pitch + p.x;
        for (uint32_t x = 0; x < p.width; ++x) {
            uint32_t r = 0, g = 0, b = 0;
            for (uint32_t k = 0; k < t.count; ++k) {
                // The taps of a column lie one filtered row apart, p.width * 3 values.
                const uint16_t* in = filtered_.data() + (size_t(t.first + k) * p.width + x) * 3;
                r += w[k] * uint32_t(in[0]);
                g += w[k] * uint32_t(in[1]);
                b += w[k] * uint32_t(in[2]);
            }
            // Half of one output step: 8 fraction bits from the first pass and 12 from these
            // weights make 20. The largest sum, 65280 * 4096 plus this half, fits 32 bits and
            // shifts down to 255.
            const uint32_t half = 1u << 19;
            out[x] = (std::min(255u, (r + half) >> 20) << 16) |
                     (std::min(255u, (g + half) >> 20) << 8) | std::min(255u, (b + half) >> 20);
        }
    }
}

}  // namespace gfx::scale
