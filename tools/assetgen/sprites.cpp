#include "tools/assetgen/sprites.h"

#include "tools/assetgen/dmath.h"

namespace assetgen {

namespace {

// ---------------------------------------------------------------------------
// Palette. Friendly = cool blue and silver; enemies = warm or violet;
// pickups = green on white; shots and fire = yellow-white to orange.
Material metal(Col shadow, Col mid, Col light, Col outline, double spec = 0.0) {
    Material m;
    m.ramp = ramp_from(shadow, mid, light, 5);
    m.outline = outline;
    m.spec = spec;
    return m;
}

const std::vector<Col> kFlameBlue = {hex(0x0A1E5A), hex(0x1E5AD2), hex(0x5AB4FF), hex(0xC8F0FF),
                                     hex(0xFFFFFF)};
const std::vector<Col> kFlameOrange = {hex(0x3C0A02), hex(0xB42808), hex(0xFF7818), hex(0xFFD25A),
                                       hex(0xFFFFE6)};
const std::vector<Col> kFire = {hex(0x1E0602), hex(0x6E1406), hex(0xC83C0A),
                                hex(0xFF8C1E), hex(0xFFD250), hex(0xFFFAD2)};

double sq(double x) { return x * x; }

// Elliptic falloff 1 at the centre to 0 at the rim.
std::function<double(double, double)> blob(double cx, double cy, double rx, double ry,
                                           double power = 1.0) {
    return [=](double x, double y) {
        double d = sq((x - cx) / rx) + sq((y - cy) / ry);
        double v = clamp01(1.0 - d);
        return power == 1.0 ? v : dpow(v + 1e-9, power);
    };
}

}  // namespace

// ---------------------------------------------------------------------------
// Player: a silver arrow with blue delta wings, cyan canopy and twin blue
// engines, nose up.
Image make_player() {
    Canvas c(32, 32);
    const Col ol = hex(0x0C1430);
    int hull = c.add_material(metal(hex(0x3A4868), hex(0x9AA8C4), hex(0xF2F6FF), ol, 0.6));
    int wing = c.add_material(metal(hex(0x142864), hex(0x2E5CC0), hex(0x8CC0FF), ol, 0.4));
    int dark = c.add_material(metal(hex(0x1C2030), hex(0x464E66), hex(0x9098B0), ol));
    int glass = c.add_material(metal(hex(0x06304C), hex(0x1CA0D8), hex(0xB4F4FF), ol, 0.9));

    // wings: swept delta
    c.fill(
        mirrored_polygon(
            16,
            {{16, 10}, {19.5, 10}, {30.5, 20.5}, {30.5, 25.5}, {27, 26}, {20, 24.5}, {16, 24.5}}),
        wing, 0.5, 2.5, 1.2);
    // wingtip guns
    c.fill(mirror_x(16, box(28, 13, 30.5, 25.5, 1)), dark, 1.0, 1.0, 0.8);
    // engine nacelles
    c.fill(mirror_x(16, box(17.6, 15, 22.6, 29, 1.5)), dark, 1.2, 1.5, 1.0);
    // fuselage
    c.fill(mirrored_polygon(16, {{16, 0.5},
                                 {17.3, 3},
                                 {18.8, 8.5},
                                 {19.3, 13},
                                 {18.3, 18},
                                 {18.3, 24},
                                 {17.4, 27.5},
                                 {16, 27.5}}),
           hull, 1.5, 2.6, 2.2);
    // canopy
    c.fill(ellipse(16, 11.0, 2.2, 4.2), glass, 3.0, 2.0, 1.2);
    c.shade();
    // red nose band and white wing chevrons
    c.tint(box(13, 3.0, 19, 4.6), hex(0xD02838), 0.8);
    c.tint(mirror_x(16, polygon({{23.5, 16.4}, {25.0, 16.4}, {29.6, 20.8}, {29.6, 22.6}})),
           hex(0xE8F0FF), 0.75);
    // wing root shadow, panel line, vents
    c.darken(box(13.7, 17.5, 18.3, 18.3), 0.7);
    c.darken(mirror_x(16, box(20.0, 19.5, 21.0, 27)), 0.55);
    // wingtip lights: red left... as ships carry them: red port, green starboard
    c.set_pixel(2, 13, hex(0xFF4040));
    c.set_pixel(29, 13, hex(0x40FF70));
    // engine flames below the nacelles
    auto flame = [](double x, double y) {
        double a = blob(20.6, 29.2, 2.0, 3.6)(x, y);
        double b = blob(11.4, 29.2, 2.0, 3.6)(x, y);
        return a > b ? a : b;
    };
    c.glow(flame, kFlameBlue, 0.1, 0.25);
    c.outline();
    return c.to_image();
}

// ---------------------------------------------------------------------------
// Hunter: a crimson interceptor with forward claws and a yellow eye, nose down.
Image make_hunter() {
    Canvas c(32, 32);
    const Col ol = hex(0x1E0408);
    int hull = c.add_material(metal(hex(0x4A0A14), hex(0xB4202E), hex(0xFF8A78), ol, 0.5));
    int dark = c.add_material(metal(hex(0x28141C), hex(0x5A3444), hex(0xA07888), ol));
    int eye = c.add_material(metal(hex(0x7A3C00), hex(0xFFB000), hex(0xFFF8B0), ol, 0.9));

    // claws: forward swept wings that reach past the nose
    c.fill(mirrored_polygon(16, {{16, 8},
                                 {20, 7},
                                 {28.5, 11},
                                 {30.5, 18},
                                 {28.5, 29.5},
                                 {26.5, 29.5},
                                 {25.5, 20},
                                 {20.5, 18},
                                 {16, 18}}),
           hull, 0.5, 2.5, 1.4);
    // dark inner claw plates
    c.fill(mirror_x(
               16, polygon({{24.5, 13}, {27, 14}, {27.6, 20}, {27.2, 26}, {26.4, 18}, {23.5, 16}})),
           dark, 1.2, 1.0, 0.6);
    // body
    c.fill(mirrored_polygon(16, {{16, 2.5}, {19, 3.5}, {20.5, 10}, {20, 20}, {18, 27}, {16, 31}}),
           hull, 1.5, 3.0, 2.2);
    // engine block at the rear
    c.fill(box(12.5, 1.5, 19.5, 6.5, 1.5), dark, 2.0, 1.5, 0.8);
    // eye
    c.fill(ellipse(16, 19.5, 2.2, 3.4), eye, 3.0, 1.8, 1.0);
    c.shade();
    c.darken(box(13, 11, 19, 12), 0.65);
    c.darken(mirror_x(16, box(21.5, 12, 22.5, 16)), 0.6);
    // claw tip lights
    c.set_pixel(27, 28, hex(0xFFE070));
    c.set_pixel(4, 28, hex(0xFFE070));
    c.glow(blob(16, 1.5, 2.8, 2.4), kFlameOrange, 0.1, 0.5);
    c.outline();
    return c.to_image();
}

// ---------------------------------------------------------------------------
// Drifter: a violet three-spiked mine that turns 40 degrees per frame, so the
// three frames loop into a steady spin; its core pulses.
Image make_drifter(int frame) {
    Canvas c(32, 32);
    const Col ol = hex(0x12061E);
    int shell = c.add_material(metal(hex(0x2A0E44), hex(0x7436B0), hex(0xE0B4FF), ol, 0.5));
    int spike = c.add_material(metal(hex(0x221A34), hex(0x6A5E84), hex(0xE0D8F0), ol, 0.5));
    int ring = c.add_material(metal(hex(0x1A0C26), hex(0x3C2456), hex(0x8C6CAC), ol));
    double a0 = frame * 2.0 * kPi / 9.0;  // 40 degrees
    for (int k = 0; k < 3; ++k) {
        double a = a0 + k * 2.0 * kPi / 3.0;
        // broad spike pointing along angle a (0 = up)
        Sdf s = polygon(
            {{16 - 4.6, 10.5}, {16 - 1.2, 2.2}, {16, 0.6}, {16 + 1.2, 2.2}, {16 + 4.6, 10.5}});
        c.fill(rotate(16, 16, a, s), spike, 0.4, 2.2, 1.8);
        // knobs between the spikes
        c.fill(rotate(16, 16, a + kPi / 3.0, circle(16, 6.0, 2.4)), ring, 0.8, 1.4, 1.0);
    }
    c.fill(circle(16, 16, 8.4), shell, 1.0, 4.5, 3.0);
    c.fill(circle(16, 16, 4.8), ring, 2.6, 1.5, 0.6);
    c.shade();
    // glowing core, pulsing with the frame
    double pulse = frame == 0 ? 1.0 : (frame == 1 ? 0.8 : 0.62);
    std::vector<Col> core = {hex(0x3C0430), hex(0xC01890), hex(0xFF50D0), hex(0xFFB4F0),
                             hex(0xFFFFFF)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double d = dsqrt(sq(x + 0.5 - 16) + sq(y + 0.5 - 16));
            if (d < 3.7) {
                double t = clamp01((1.0 - d / 3.7) * pulse + 0.25);
                double f = t * (core.size() - 1);
                size_t i = static_cast<size_t>(dfloor(f));
                Col col = i + 1 < core.size() ? mix(core[i], core[i + 1], f - i) : core.back();
                c.set_pixel(x, y, col);
            }
        }
    // a light on each knob; one of them lit bright in each frame
    for (int k = 0; k < 3; ++k) {
        double a = a0 + k * 2.0 * kPi / 3.0 + kPi / 3.0;
        int lx = static_cast<int>(dfloor(16 + 10.0 * dsin(a)));
        int ly = static_cast<int>(dfloor(16 - 10.0 * dcos(a)));
        c.set_pixel(lx, ly, (k == frame) ? hex(0xFFE0FF) : hex(0xC050D0));
    }
    c.outline();
    return c.to_image();
}

// ---------------------------------------------------------------------------
// Gunner: a bronze armoured gunship with a heavy cannon and a red visor,
// nose down.
Image make_gunner() {
    Canvas c(32, 32);
    const Col ol = hex(0x1C1004);
    int armour = c.add_material(metal(hex(0x4A2C0C), hex(0xB47A2E), hex(0xFFE4A0), ol, 0.5));
    int gun = c.add_material(metal(hex(0x1E2026), hex(0x505462), hex(0xB4B8C8), ol, 0.6));
    int plate = c.add_material(metal(hex(0x3A1E08), hex(0x8C5420), hex(0xE0B070), ol));

    // side pods
    c.fill(mirror_x(16, box(24, 6, 30.5, 24, 2.0)), plate, 0.6, 2.0, 1.2);
    c.fill(mirror_x(16, box(26, 21, 29, 27, 1.0)), gun, 0.8, 1.0, 0.8);  // pod guns
    // main hull: octagon with a raised centre plate
    c.fill(mirrored_polygon(16, {{16, 2}, {21, 2}, {26, 7}, {26, 19}, {21, 24.5}, {16, 24.5}}),
           armour, 1.2, 2.5, 2.4);
    c.fill(mirrored_polygon(
               16, {{16, 4.5}, {19.5, 4.5}, {22.5, 8}, {22.5, 18}, {19.5, 21.5}, {16, 21.5}}),
           plate, 3.0, 1.5, 1.0);
    // cannon
    c.fill(box(13.5, 18, 18.5, 31, 1.0), gun, 2.2, 1.5, 1.2);
    c.fill(box(12.5, 27.5, 19.5, 31, 1.0), gun, 2.4, 1.0, 1.0);
    // turret dome
    c.fill(circle(16, 12, 4.6), armour, 4.0, 3.0, 2.2);
    c.shade();
    // visor slit across the dome
    c.paint(box(11.6, 11.6, 20.4, 15.4), hex(0x300404));
    c.paint(box(12.2, 13.0, 19.8, 14.0), hex(0xFF2818));
    c.paint(box(13.0, 13.0, 15.0, 14.0), hex(0xFFA080));
    // armour seams and rivets
    c.darken(box(9, 20.5, 23, 21.3), 0.6);
    for (int k = 0; k < 3; ++k) {
        c.set_pixel(24, 9 + 4 * k, hex(0xFFE8B0));
        c.set_pixel(7, 9 + 4 * k, hex(0xFFE8B0));
    }
    c.darken(box(15.3, 29, 16.7, 31), 0.25);  // muzzle bore
    // twin engine glow at the rear
    auto eng = [](double x, double y) {
        double a = blob(12.5, 1.2, 2.0, 2.2)(x, y), b = blob(19.5, 1.2, 2.0, 2.2)(x, y);
        return a > b ? a : b;
    };
    c.glow(eng, kFlameOrange, 0.1, 0.5);
    c.outline();
    return c.to_image();
}

// ---------------------------------------------------------------------------
// Medipack ("sun.bmp"): a white orb with a green cross in a green halo.
Image make_medipack() {
    Canvas c(32, 32);
    const Col ol = hex(0x06240E);
    int shell = c.add_material(metal(hex(0x6A7C84), hex(0xC8D6DC), hex(0xFFFFFF), ol, 0.8));
    int cross = c.add_material(metal(hex(0x0A5A1E), hex(0x18C040), hex(0xA0FFB0), ol, 0.3));
    c.fill(circle(16, 16, 11.0), shell, 0.5, 5.0, 3.5);
    Sdf plus = unite(box(13.2, 9, 18.8, 23, 1.0), box(9, 13.2, 23, 18.8, 1.0));
    c.fill(plus, cross, 3.8, 1.2, 0.8);
    c.shade();
    std::vector<Col> halo = {hex(0x02280A), hex(0x0A7828), hex(0x30E060), hex(0xB4FFC8)};
    c.glow(
        [](double x, double y) {
            double d = dsqrt(sq(x - 16) + sq(y - 16));
            return clamp01(1.0 - dabs(d - 12.6) / 3.4);
        },
        halo, 0.2, 0.0);
    return c.to_image();
}

// ---------------------------------------------------------------------------
// Laser bolt: drawn as it flies down the screen, head at the bottom.
Image make_laser() {
    Canvas c(16, 24);
    std::vector<Col> ramp = {hex(0x501800), hex(0xE05A00), hex(0xFFB020), hex(0xFFF0A0),
                             hex(0xFFFFFF)};
    c.glow(
        [](double x, double y) {
            // tapered bolt: thin fading tail at the top, round bright head at
            // the bottom, a white-hot core along its axis
            double t = clamp01((y - 1.0) / 20.5);
            double r = 1.1 + 2.3 * t * t;
            double cy = clampd(y, 2.0, 19.8);
            double d = dsqrt(sq(x - 8) + sq(y - cy));
            double v = clamp01(1.0 - d / (r + 0.9));
            return v * (0.45 + 0.75 * t);
        },
        ramp, 0.08, 0.0);
    return c.to_image();
}

// ---------------------------------------------------------------------------
// Rocket: drawn as it flies down the screen: red nose at the bottom, fins
// and flame at the top.
Image make_rocket() {
    Canvas c(16, 24);
    const Col ol = hex(0x140C10);
    int body = c.add_material(metal(hex(0x4C5060), hex(0xB4BAC8), hex(0xFFFFFF), ol, 0.6));
    int nose = c.add_material(metal(hex(0x5A0810), hex(0xD82030), hex(0xFF9080), ol, 0.5));
    int fin = c.add_material(metal(hex(0x501008), hex(0xB83C18), hex(0xFF9860), ol));
    c.fill(mirrored_polygon(8, {{8, 5}, {10.5, 6}, {13.5, 11}, {13.5, 13}, {10, 11.5}, {8, 11.5}}),
           fin, 0.3, 1.0, 0.6);
    c.fill(box(5.5, 5, 10.5, 19.5, 1.5), body, 1.0, 2.2, 1.6);
    c.fill(mirrored_polygon(8, {{8, 23.2}, {9.6, 21}, {10.5, 18}, {8, 18}}), nose, 1.0, 2.0, 1.4);
    c.fill(box(7.2, 9, 8.8, 17), fin, 1.6, 0.8, 0.4);
    c.shade();
    c.darken(box(5.5, 14.5, 10.5, 15.2), 0.6);
    c.glow(blob(8, 2.6, 2.6, 3.2), kFlameOrange, 0.1, 0.4);
    c.outline();
    return c.to_image();
}

// ---------------------------------------------------------------------------
// Boss: a gunmetal dreadnought with crimson armour, a red reactor eye,
// a rocket launcher in the middle and two laser cannons half a unit to
// either side (where its shots start), four engines at the rear.
Image make_boss() {
    Canvas c(192, 128);
    const Col ol = hex(0x0A0A12);
    Material hm = metal(hex(0x1E2029), hex(0x5C6078), hex(0xD0D4E8), ol, 0.35);
    hm.ramp = {hex(0x1A1C24), hex(0x2C2F3C), hex(0x444858), hex(0x5C6078),
               hex(0x7A7F98), hex(0xA2A7BE), hex(0xD0D4E8)};
    int hull = c.add_material(hm);
    Material am = metal(hex(0x3C0810), hex(0x9C1E2C), hex(0xF07868), ol, 0.35);
    am.ramp = {hex(0x30060C), hex(0x5A0E18), hex(0x841824),
               hex(0xA82432), hex(0xD04448), hex(0xF8887A)};
    int armour = c.add_material(am);
    int dark = c.add_material(metal(hex(0x121219), hex(0x34364A), hex(0x8286A0), ol, 0.2));
    int gun = c.add_material(metal(hex(0x16161C), hex(0x4E505E), hex(0xB8BCCC), ol, 0.6));
    int eyem = c.add_material(metal(hex(0x600000), hex(0xFF2010), hex(0xFFE0A0), ol, 1.0));

    // wings
    c.fill(mirrored_polygon(96, {{96, 20},
                                 {124, 16},
                                 {168, 28},
                                 {190, 50},
                                 {190, 82},
                                 {178, 94},
                                 {148, 98},
                                 {124, 102},
                                 {96, 102}}),
           hull, 1.0, 7.0, 3.5);
    // wing armour plates
    c.fill(
        mirror_x(96, polygon({{130, 28}, {166, 36}, {182, 54}, {182, 72}, {158, 70}, {132, 58}})),
        armour, 3.5, 4.0, 2.5);
    // wing cannon pods
    c.fill(mirror_x(96, box(158, 58, 178, 104, 4)), dark, 3.0, 3.0, 2.5);
    c.fill(mirror_x(96, box(163, 96, 173, 118, 2)), gun, 4.0, 2.0, 1.5);
    c.fill(mirror_x(96, box(161, 111, 175, 119, 2)), gun, 4.5, 1.5, 1.2);
    // engine housings at the rear
    c.fill(mirror_x(96, box(104, 0.5, 122, 24, 4)), dark, 3.0, 3.0, 2.5);
    c.fill(mirror_x(96, box(137, 9, 155, 34, 4)), dark, 3.0, 3.0, 2.5);
    // central spine
    c.fill(mirrored_polygon(96, {{96, 4}, {110, 6}, {120, 24}, {122, 90}, {114, 112}, {96, 118}}),
           hull, 3.0, 9.0, 5.0);
    // armour on the spine
    c.fill(mirrored_polygon(96, {{96, 21}, {108, 23}, {115, 40}, {113, 53}, {96, 50}}), armour, 7.0,
           3.0, 2.0);
    // greebles along the spine
    for (double y : {58.0, 86.0})
        c.fill(mirror_x(96, box(110, y, 118, y + 7, 1.5)), dark, 7.0, 1.5, 1.2);
    // reactor eye housing and eye
    c.fill(circle(96, 72, 15.5), dark, 7.0, 3.0, 2.5);
    c.fill(circle(96, 72, 10.5), eyem, 9.0, 5.0, 3.0);
    // laser cannons at +-16 px (half a unit) and the rocket launcher between
    c.fill(mirror_x(96, box(106, 93, 118, 121, 3)), dark, 5.0, 2.0, 1.8);
    c.fill(mirror_x(96, box(109, 100, 115, 127.5, 1.5)), gun, 6.0, 1.5, 1.4);
    c.fill(box(88, 97, 104, 126, 4), gun, 6.0, 3.0, 2.4);
    c.shade(0.3, false);

    // panel lines on the wings and the spine
    for (double y : {42.0, 56.0, 70.0, 84.0})
        c.darken(mirror_x(96, box(121, y, 192, y + 1)), 0.62, hull);
    for (double x : {138.0, 150.0, 184.0})
        c.darken(mirror_x(96, box(x, 20, x + 1, 100)), 0.7, hull);
    c.darken(box(95.5, 6, 96.5, 20), 0.6, hull);
    c.darken(box(84, 54, 108, 55), 0.6, hull);
    // vents on the armour plates
    for (int k = 0; k < 4; ++k) {
        double x = 142 + k * 8;
        c.darken(mirror_x(96, polygon({{x, 42 + k * 2.0},
                                       {x + 3, 42 + k * 2.0},
                                       {x + 3, 58 + k * 1.0},
                                       {x, 58 + k * 1.0}})),
                 0.45, armour);
    }
    for (int k = 0; k < 3; ++k)
        c.darken(mirror_x(96, box(99, 30 + k * 7, 108 - k, 32 + k * 7)), 0.5, armour);
    // window lights along the wings, a row of amber lamps on the pods
    for (int k = 0; k < 7; ++k) {
        int x = 124 + k * 6;
        c.set_pixel(x, 92, hex(0xFFC860));
        c.set_pixel(191 - x, 92, hex(0xFFC860));
    }
    for (int k = 0; k < 4; ++k) {
        c.set_pixel(168, 64 + k * 8, hex(0xFF6040));
        c.set_pixel(23, 64 + k * 8, hex(0xFF6040));
    }
    // launcher bore and cannon muzzles
    c.paint(box(92, 117, 100, 126), hex(0x100408));
    c.paint(box(93, 118, 99, 120), hex(0xFF5020));
    c.paint(mirror_x(96, box(111, 121, 113, 127.5)), hex(0x100408));
    c.paint(mirror_x(96, box(167, 114, 169, 119)), hex(0x100408));
    // reactor glow: spills onto the housing
    c.glow(blob(96, 72, 19, 19, 1.5), {hex(0x000000), hex(0x200000), hex(0xC02010), hex(0xFF6030)},
           0.05, 0.45);
    // engine flames at the rear
    auto eng = [](double x, double y) {
        double best = 0;
        for (double ex : {79.0, 113.0}) {
            double v = blob(ex, 0.5, 7.0, 4.0)(x, y);
            best = v > best ? v : best;
        }
        for (double ex : {50.0, 142.0}) {
            double v = blob(ex, 7.0, 6.0, 5.0)(x, y);
            best = v > best ? v : best;
        }
        return best;
    };
    c.glow(eng, kFlameOrange, 0.08, 0.6);
    c.outline();
    return c.to_image();
}

// ---------------------------------------------------------------------------
// Explosion: a fireball that grows, brightens and breaks up over five frames.
Image make_explosion(int frame) {
    Image img(32, 32);
    const double radius[5] = {7.0, 10.5, 13.0, 14.5, 15.5};
    const double heat0[5] = {1.15, 1.3, 1.1, 0.75, 0.45};
    const double hollow[5] = {0.0, 0.0, 0.15, 0.45, 0.7};
    const double breakup[5] = {0.0, 0.05, 0.2, 0.45, 0.62};
    double R = radius[frame];
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double px = x + 0.5 - 16, py = y + 0.5 - 16;
            double n = fbm(px * 0.22 + 7.0, py * 0.22 + 3.0, 3, 77u);
            double n2 =
                fbm(px * 0.45 - 2.0, py * 0.45 + 5.0, 2, 91u + static_cast<uint32_t>(frame));
            double r = dsqrt(px * px + py * py) / (R * (0.8 + 0.4 * n));
            if (r >= 1.0) continue;
            double body = 1.0 - r * r;
            // ring shape for the late frames: cool hollow centre
            double ring = 1.0 - hollow[frame] * clamp01(1.0 - r * 1.6);
            double heat = heat0[frame] * body * ring * (0.7 + 0.6 * n2);
            if (n2 < breakup[frame] + 0.2 * r * breakup[frame]) continue;  // holes
            if (heat < 0.06) continue;
            double t = clamp01(heat);
            double f = t * (kFire.size() - 1);
            size_t i = static_cast<size_t>(dfloor(f));
            Col col = i + 1 < kFire.size() ? mix(kFire[i], kFire[i + 1], f - i) : kFire.back();
            // smoke: the late frames grey out the cool parts
            if (frame >= 3)
                col = mix(col, hex(0x3A3030) * (0.6 + 0.6 * n), clamp01((0.45 - heat) * 2.0) * 0.8);
            img.set_opaque(x, y, col);
        }
    // sparks flying out
    Rng rng(1234u);
    int sparks = frame == 0 ? 4 : (frame == 4 ? 6 : 10);
    for (int k = 0; k < 12; ++k) {
        double a = rng.uni() * 2.0 * kPi;
        double v = 0.7 + 0.5 * rng.uni();
        if (k >= sparks) continue;
        double d = (R + 1.5) * v;
        if (frame >= 3) d = 14.5 * v;
        int x = static_cast<int>(dfloor(16 + d * dsin(a)));
        int y = static_cast<int>(dfloor(16 - d * dcos(a)));
        if (x < 0 || y < 0 || x > 31 || y > 31) continue;
        img.set_opaque(x, y, frame >= 3 ? hex(0xFF8C3C) : hex(0xFFF0B4));
    }
    return img;
}

// ---------------------------------------------------------------------------
// Particle: a glowing spot, white-hot in the middle, falling off through
// yellow and orange to a dark red rim, pure black outside. The game draws
// it with alpha = fade and every non-black texel opaque, so a wide near-black
// fringe would lay dark squares over the explosion it belongs to: the rim is
// kept thin and the disc leaves the corners transparent.
Image make_fireball() {
    Image img(32, 32);
    std::vector<Col> ramp = {hex(0x4A1204), hex(0x9C3008), hex(0xE86A10),
                             hex(0xFFB83C), hex(0xFFEEA8), hex(0xFFFFF4)};
    const double radius = 12.5;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double d = dsqrt(sq(x + 0.5 - 16) + sq(y + 0.5 - 16)) / radius;
            if (d >= 1.0) continue;
            double t = 1.0 - dpow(d, 2.0);
            double f = clamp01(t) * (ramp.size() - 1);
            size_t i = static_cast<size_t>(dfloor(f));
            Col col = i + 1 < ramp.size() ? mix(ramp[i], ramp[i + 1], f - i) : ramp.back();
            img.set_opaque(x, y, col);
        }
    return img;
}

std::vector<SpriteFile> make_sprites() {
    std::vector<SpriteFile> v;
    v.push_back({"Bild1.bmp", "player", make_player()});
    v.push_back({"Bild4.bmp", "hunter", make_hunter()});
    v.push_back({"Bild10.bmp", "drifter 1", make_drifter(0)});
    v.push_back({"Bild11.bmp", "drifter 2", make_drifter(1)});
    v.push_back({"Bild12.bmp", "drifter 3", make_drifter(2)});
    v.push_back({"Bild20.bmp", "explosion 1", make_explosion(0)});
    v.push_back({"Bild23.bmp", "explosion 2", make_explosion(1)});
    v.push_back({"Bild30.bmp", "explosion 3", make_explosion(2)});
    v.push_back({"Bild45.bmp", "explosion 4", make_explosion(3)});
    v.push_back({"Bild48.bmp", "explosion 5", make_explosion(4)});
    v.push_back({"Bild18.bmp", "laser", make_laser()});
    v.push_back({"Bild14.bmp", "rocket", make_rocket()});
    v.push_back({"Bild16.bmp", "boss", make_boss()});
    v.push_back({"sun.bmp", "medipack", make_medipack()});
    v.push_back({"Bild64.bmp", "gunner", make_gunner()});
    v.push_back({"fireball.bmp", "particle", make_fireball()});
    return v;
}

}  // namespace assetgen
