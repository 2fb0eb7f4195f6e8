/*
 * Draws two documentation images from the finished sprites, which it looks up by file name. The
 * contact sheet sets enlarged sprites in fixed pixel rows and adds a preview at game scale; the
 * mock-up places them in world units and converts these to pixels. Both paint from back to front,
 * so the order of the calls decides what covers what. Random stars and sparks come from generators
 * with fixed seeds, which keeps the images the same on every run.
 */
#include "tools/assetgen/sheet.h"

#include <string>

#include "tools/assetgen/dmath.h"

namespace assetgen {

namespace {

// Returns a reference into v, so v must outlive it. An unknown name yields the first sprite
// instead of an error, and v must not be empty.
const Image& find(const std::vector<SpriteFile>& v, const std::string& file) {
    for (const SpriteFile& s : v)
        if (s.file == file) return s.image;
    return v.front().image;
}

// Draws three numbers per star: x, y and brightness. Changing their order or number alters the
// whole field. uni() has to stay below 1, or x and y would fall outside the image.
void stars(Image& img, int count, uint32_t seed) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        int x = static_cast<int>(rng.uni() * img.w);
        int y = static_cast<int>(rng.uni() * img.h);
        uint8_t v = static_cast<uint8_t>(120 + rng.uni() * 135);
        img.at(x, y) = {v, v, v};
    }
}

void label(Image& img, int x, int y, const std::string& a, const std::string& b) {
    draw_text(img, x, y, a, {255, 255, 255}, 2);
    draw_text(img, x, y + 18, b, {150, 160, 190}, 2);
}

}  // namespace

// Rows start at y 52, 242 and 432. The boss, 192 x 128 enlarged four times, ends at 944 and so
// fits the height of 1010.
Image make_contact_sheet(const std::vector<SpriteFile>& sprites) {
    const int W = 1320, H = 1010;
    Image img(W, H);
    draw_text(img, 16, 12, "Sternhatz-2D sprites, enlarged 4x", {255, 210, 80}, 3);
    // An enlarged sprite takes 128 pixels, which leaves 32 between neighbours.
    const int cell = 160;
    int y0 = 52;
    // Row 1: the ships and the pickup, 32 x 32 each.
    const char* row1[][2] = {{"Bild1.bmp", "player"},     {"Bild4.bmp", "hunter"},
                             {"Bild10.bmp", "drifter 1"}, {"Bild11.bmp", "drifter 2"},
                             {"Bild12.bmp", "drifter 3"}, {"Bild64.bmp", "gunner"},
                             {"sun.bmp", "medipack"},     {"fireball.bmp", "particle"}};
    for (int i = 0; i < 8; ++i) {
        int x = 16 + i * cell;
        // The grey box is one pixel larger on each side than the black one painted over it, which
        // leaves a thin frame.
        fill_rect(img, x - 1, y0 - 1, x + 128, y0 + 128, {28, 28, 40});
        fill_rect(img, x, y0, x + 127, y0 + 127, {0, 0, 0});
        blit_scaled(img, find(sprites, row1[i][0]), x, y0, 4);
        label(img, x, y0 + 136, row1[i][1], row1[i][0]);
    }
    y0 += 190;
    // Row 2: the explosion frames, then the shots as enemies and as the player
    // fire them (turned upside down).
    const char* row2[][2] = {{"Bild20.bmp", "explosion 1"},
                             {"Bild23.bmp", "explosion 2"},
                             {"Bild30.bmp", "explosion 3"},
                             {"Bild45.bmp", "explosion 4"},
                             {"Bild48.bmp", "explosion 5"}};
    for (int i = 0; i < 5; ++i) {
        int x = 16 + i * cell;
        fill_rect(img, x - 1, y0 - 1, x + 128, y0 + 128, {28, 28, 40});
        fill_rect(img, x, y0, x + 127, y0 + 127, {0, 0, 0});
        blit_scaled(img, find(sprites, row2[i][0]), x, y0, 4);
        label(img, x, y0 + 136, row2[i][1], row2[i][0]);
    }
    {
        int x = 16 + 5 * cell;
        const Image& laser = find(sprites, "Bild18.bmp");
        const Image& rocket = find(sprites, "Bild14.bmp");
        blit_scaled(img, laser, x, y0, 4);
        blit_scaled_flip_v(img, laser, x + 76, y0, 4);
        label(img, x, y0 + 136, "laser", "Bild18.bmp");
        x += 2 * cell - 12;
        blit_scaled(img, rocket, x, y0, 4);
        blit_scaled_flip_v(img, rocket, x + 76, y0, 4);
        label(img, x, y0 + 136, "rocket", "Bild14.bmp");
        draw_text(img, 16 + 5 * cell, y0 + 100, "enemy  player", {110, 120, 150}, 1);
        draw_text(img, x, y0 + 100, "enemy  player", {110, 120, 150}, 1);
    }
    y0 += 190;
    // Row 3: the boss, 192 x 128.
    {
        int x = 16;
        fill_rect(img, x - 1, y0 - 1, x + 768, y0 + 512, {28, 28, 40});
        fill_rect(img, x, y0, x + 767, y0 + 511, {0, 0, 0});
        blit_scaled(img, find(sprites, "Bild16.bmp"), x, y0, 4);
        label(img, x + 790, y0, "boss", "Bild16.bmp");
        // game-scale previews on a star field
        int px = x + 790, py = y0 + 60;
        // A separate image, so the previews can be placed from its own corner. Copied to x 806, y
        // 492 it ends at 1286 and 912, within the sheet.
        Image field(480, 420);
        stars(field, 160, 7u);
        const double S = 36.33;
        // Sizes are rounded, positions cut off: the boss, 6 x 4 units, becomes 218 x 145 pixels.
        auto put = [&](const std::string& f, double wx, double wz, double sx, double sz,
                       bool flip = false) {
            blit_resized(field, find(sprites, f), static_cast<int>(wx * S),
                         static_cast<int>(wz * S), static_cast<int>(sx * S + 0.5),
                         static_cast<int>(sz * S + 0.5), flip);
        };
        put("Bild16.bmp", 0.5, 0.3, 6, 4);
        put("Bild4.bmp", 7.5, 1.0, 1, 1);
        put("Bild64.bmp", 9.5, 1.5, 1, 1);
        put("Bild10.bmp", 11.2, 0.6, 1, 1);
        put("sun.bmp", 7.8, 3.6, 1, 1);
        put("Bild18.bmp", 8.3, 2.4, 0.4, 0.6);
        put("Bild14.bmp", 3.3, 5.0, 0.4, 0.6);
        put("Bild18.bmp", 2.6, 4.6, 0.4, 0.6);
        put("Bild18.bmp", 9.9, 4.8, 0.4, 0.6, true);
        put("Bild18.bmp", 10.3, 4.8, 0.4, 0.6, true);
        put("Bild14.bmp", 5.8, 6.0, 0.4, 0.6, true);
        put("Bild1.bmp", 9.6, 9.8, 1, 1);
        put("Bild30.bmp", 3.0, 8.0, 1.2, 1.2);
        put("Bild45.bmp", 5.0, 8.4, 1.3, 1.3);
        put("fireball.bmp", 6.0, 6.8, 0.5, 0.5);
        put("fireball.bmp", 5.9, 7.3, 0.5, 0.5);
        put("fireball.bmp", 6.2, 7.7, 0.5, 0.5);
        for (int yy = 0; yy < field.h; ++yy)
            for (int xx = 0; xx < field.w; ++xx) img.at(px + xx, py + yy) = field.at(xx, yy);
        draw_text(img, px, py + field.h + 8, "at game scale, 36 px per unit", {150, 160, 190}, 2);
    }
    return img;
}

Image make_scene_mockup(const std::vector<SpriteFile>& sprites) {
    // A 1024 x 768 frame as the game shows it: 36.33 pixels per world unit,
    // world (0, 0) at the screen's centre, +z down.
    Image img(1024, 768);
    stars(img, 100, 11u);
    const double S = 36.33;
    // Rounding down before the cast treats places left of or above the screen like the others; the
    // cast alone would round negative values up towards zero.
    auto sx = [&](double x) { return static_cast<int>(dfloor(512 + x * S + 0.5)); };
    auto sz = [&](double z) { return static_cast<int>(dfloor(384 + z * S + 0.5)); };
    auto put = [&](const std::string& f, double x, double z, double w, double h,
                   bool flip = false) {
        // The size is the difference of two rounded edges, so boxes that touch in the world also
        // touch on the screen. One unit comes out as 36 or 37 pixels, for instance 37 from x -8 to
        // -7.
        blit_resized(img, find(sprites, f), sx(x), sz(z), sx(x + w) - sx(x), sz(z + h) - sz(z),
                     flip);
    };
    // Mixes a square sprite around its centre into the picture. A fade of 1 shows the sprite
    // alone; at 0.25 a value of 200 over 100 gives 125.
    auto blend = [&](const std::string& f, double cx, double cz, double size, double fade) {
        const Image& t = find(sprites, f);
        int x0 = sx(cx - size / 2), z0 = sz(cz - size / 2);
        int n = sx(cx + size / 2) - x0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const Rgb& p = t.at(x * t.w / n, y * t.h / n);
                // Pure black counts as transparent.
                if (p == Rgb{}) continue;
                int X = x0 + x, Y = z0 + y;
                // The pixels are written directly, so sparks reaching over the edge have to be cut
                // off here.
                if (X < 0 || Y < 0 || X >= img.w || Y >= img.h) continue;
                Rgb& d = img.at(X, Y);
                d = to_rgb(Col{p.r * fade + d.r * (1 - fade), p.g * fade + d.g * (1 - fade),
                               p.b * fade + d.b * (1 - fade)});
            }
    };
    put("Bild16.bmp", -3.2, -9.2, 6, 4);
    put("Bild4.bmp", -8, -6, 1, 1);
    put("Bild4.bmp", -7, -4.5, 1, 1);
    put("Bild4.bmp", -6, -3, 1, 1);
    put("Bild64.bmp", 6, -6.5, 1, 1);
    put("Bild64.bmp", 9, -5.5, 1, 1);
    put("Bild10.bmp", 11, -8, 1, 1);
    put("Bild11.bmp", -11, -1, 1, 1);
    put("Bild12.bmp", 3, -2, 1, 1);
    put("sun.bmp", 8, 1, 1, 1);
    // enemy shots
    put("Bild18.bmp", 6.3, -4.5, 0.4, 0.6);
    put("Bild18.bmp", 9.3, -2.5, 0.4, 0.6);
    put("Bild18.bmp", -5.7, -1.2, 0.4, 0.6);
    put("Bild14.bmp", -0.4, -3.6, 0.4, 0.6);
    put("Bild18.bmp", -0.9, -3.6, 0.4, 0.6);
    put("Bild18.bmp", 0.1, -3.6, 0.4, 0.6);
    // the player and its shots
    double px = -0.5, pz = 5;
    put("Bild1.bmp", px, pz, 1, 1);
    // The pairs are 2.4 units apart, the way a laser covers in levelsim at 0.2 per frame during
    // the 12 frames between two shots.
    for (double z : {3.4, 1.0, -1.4}) {
        put("Bild18.bmp", px + 0.3 - 0.2 - 0.2, z, 0.4, 0.6, true);
        put("Bild18.bmp", px + 0.7 - 0.2 + 0.0, z, 0.4, 0.6, true);
    }
    put("Bild14.bmp", 2.3, 0.2, 0.4, 0.6, true);
    // The rocket's trail: twelve sparks, fading downwards from 1 to 1/12. The remainder gives a
    // fixed zigzag of -0.1, 0, 0.1, -0.05, 0.05 without random numbers.
    for (int i = 0; i < 12; ++i)
        blend("fireball.bmp", 2.5 + 0.05 * ((i * 7) % 5 - 2), 0.9 + i * 0.2, 0.5, 1.0 - i / 12.0);
    // an explosion and its burst
    put("Bild30.bmp", -3.6, -0.6, 1.2, 1.2);
    Rng rng(5u);
    for (int i = 0; i < 30; ++i) {
        // Angle and distance are drawn in order before the call, which itself draws just one more
        // number; with several draws among the arguments the order would be up to the compiler.
        double a = rng.uni() * 2 * kPi, d = rng.uni() * 1.6;
        blend("fireball.bmp", -3.0 + d * dsin(a), 0.0 + d * dcos(a), 0.5, 0.3 + 0.7 * rng.uni());
    }
    // head-up display: grey panel, rocket icons, health bar
    fill_rect(img, 0, 718, 1023, 767, {50, 50, 50});
    // The icons start at x 38, 74, 111, 147 and 184, as the spacing of 36.5 is cut to whole
    // pixels.
    for (int k = 1; k <= 5; ++k)
        blit_resized(img, find(sprites, "Bild14.bmp"), 38 + static_cast<int>((k - 1) * 36.5), 721,
                     15, 32, true);
    fill_rect(img, 375, 730, 775, 750, {0, 0, 0});
    // Two pixels per health point: 140 points fill 280 of the 400 pixels, and a full bar stands
    // for 200, the cap levelsim uses.
    fill_rect(img, 375, 730, 375 + 2 * 140, 750, {0, 255, 0});
    draw_text(img, 10, 20, "FRAMERATE 50 FPS", {0, 255, 0}, 1);
    return img;
}

}  // namespace assetgen
