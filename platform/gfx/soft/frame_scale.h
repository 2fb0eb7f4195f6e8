// Putting a finished R5G6B5 frame onto a 32-bit screen of any size: where the
// picture goes (its 4:3 shape kept, black around it) and the copy itself,
// each 565 word widened to 8-bit channels by repeating its top bits, exactly
// as screenshots show it. Used by presenters that draw into a window surface
// themselves instead of asking a GPU renderer to scale.
#pragma once

#include <cstdint>
#include <vector>

namespace gfx::scale {

namespace lanes {
struct Set;
}

enum class Fit {
    kAspect,   // as large as fits, shape kept (nearest neighbour)
    kInteger,  // the largest whole multiple that fits; kAspect when even 1x does not
    kSmooth,   // as large as fits, shape kept, filtered (area average)
};

// The picture's place inside the target; everything outside it is black.
struct Rect {
    uint32_t x, y, width, height;
};

Rect place(uint32_t frame_width, uint32_t frame_height, uint32_t target_width,
           uint32_t target_height, Fit fit);

// One source frame size, one target and one fit, with the tables the copy
// needs. Build it again when any of them changes.
class Scaler {
public:
    Scaler(uint32_t frame_width, uint32_t frame_height, uint32_t target_width,
           uint32_t target_height, Fit fit);

    const Rect& picture() const { return picture_; }
    uint32_t target_width() const { return target_width_; }
    uint32_t target_height() const { return target_height_; }

    // Draws the frame (pitch in pixels) into the target (0x00RRGGBB pixels,
    // pitch in pixels), black borders included.
    void draw(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target, uint32_t target_pitch);
    // The same without the borders, for a target that still holds them from
    // an earlier draw: at 3840 x 2160 the borders are a quarter of the screen
    // (plain) or three fifths of it (integer).
    void draw_picture(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target,
                      uint32_t target_pitch);

private:
    // The source pixels one target pixel averages along one axis: count
    // weights from first, in 1/4096ths that add up to 4096.
    struct Taps {
        uint32_t first;
        uint32_t count;
        uint32_t weight_at;  // index of the first weight in weights
    };
    struct Axis {
        std::vector<Taps> taps;
        std::vector<uint16_t> weights;
        uint32_t most = 0;  // the largest count
    };
    static Axis area_axis(uint32_t source, uint32_t target);

    void draw_borders(uint32_t* target, uint32_t target_pitch) const;
    void draw_nearest(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target,
                      uint32_t target_pitch);
    void draw_smooth(const uint16_t* frame, uint32_t frame_pitch, uint32_t* target,
                     uint32_t target_pitch);
    void filter_across(const uint16_t* in, int16_t* out);
    void filter_down(const Taps& taps, uint32_t* out);

    uint32_t frame_width_, frame_height_, target_width_, target_height_;
    Fit fit_;
    Rect picture_;
    std::vector<uint32_t> column_of_;  // nearest: source column of each picture column
    std::vector<uint32_t> row_of_;     // nearest: source row of each picture row
    std::vector<uint32_t> wide_row_;   // nearest: one source row widened, 16 spare pixels after it
    // Smooth: the filter taps, and across, each column's taps in pairs laid
    // out as frame_scale_lanes.h says, zero past the column's count.
    Axis across_, down_;
    uint32_t pairs_ = 0;
    std::vector<uint32_t> pair_first_;
    std::vector<int16_t> pair_weights_;
    // Smooth: one source row, four 16-bit channels a pixel (blue, green, red,
    // zero), followed by zero pixels for the pairs that reach past its end.
    std::vector<int16_t> channels_;
    // Smooth: the last down_.most source rows filtered across, ring_[sy %
    // down_.most], each channel in 1/256ths less 32768 so that it fits 16
    // signed bits; next_row_ is the next source row to filter.
    std::vector<int16_t> ring_;
    uint32_t next_row_ = 0;
    // Smooth: whether a picture row averages the same rows with the same
    // weights as the row above it, and so is a copy of it (enlarging).
    std::vector<uint8_t> same_as_above_;
    // Smooth: one picture row's ring rows and weights, in pairs.
    std::vector<const int16_t*> rows_;
    std::vector<int16_t> row_weights_;
    const lanes::Set* lanes_ = nullptr;  // the vector loops; null: the plain ones
    // Nearest: the vector column pick, where every eight neighbouring columns
    // come from eight neighbouring source pixels (checked when built).
    bool pick_ = false;
};

// Widens count 565 pixels to 0x00RRGGBB.
void widen_row(const uint16_t* in, uint32_t* out, uint32_t count);

}  // namespace gfx::scale
