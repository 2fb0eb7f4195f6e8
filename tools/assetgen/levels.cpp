#include "tools/assetgen/levels.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "tools/assetgen/dmath.h"

namespace assetgen {

namespace {

// Kinds.
constexpr int kPlayer = 1, kHunter = 2, kDrifter = 3, kBoss = 5, kMedipack = 6, kGunner = 7;

// Frames per second at speed factor 1.
constexpr double kFps = 50.0;
// Objects are placed so that their top edge crosses this line (just above
// the visible field, which starts at z = -10.6) at the wanted time.
constexpr double kEntry = -12.0;
// Drifters move at 0.1 per frame until z = -12, then at their own speed.
constexpr double kDrifterEntrySpeed = 0.1;

double round_to(double v, double step) { return dfloor(v / step + 0.5) * step; }

// Places objects by the time, in seconds after the level starts, at which
// they come into view.
class Builder {
public:
    Builder(const char* file, int rockets, int mode, int unused) {
        lv_.file = file;
        lv_.rockets = rockets;
        lv_.mode = mode;
        lv_.unused = unused;
    }
    void player(int health) { lv_.objects.push_back({kPlayer, 0, 0, 5, health, 0}); }
    // Hunters, gunners and medipacks move at their own speed all the way.
    void hunter(double t, double x, int health, double speed) {
        steady(kHunter, t, x, health, speed);
    }
    void gunner(double t, double x, int health, double speed) {
        steady(kGunner, t, x, health, speed);
    }
    void medipack(double t, double x, int health, double speed) {
        steady(kMedipack, t, x, health, speed);
    }
    // Drifters slide in at 0.1 per frame and slow to their speed at z = -12.
    void drifter(double t, double x, int health, double speed) {
        add(kDrifter, x, kEntry - kDrifterEntrySpeed * kFps * t, health, speed);
    }
    // The boss (4 units tall) shows its lower edge at the wanted time.
    void boss(double t, double x, int health, double speed) {
        add(kBoss, x, kEntry - 2.0 - speed * kFps * t, health, speed);
    }
    // A wave of n hunters, one every dt seconds from t. Hunters steer to the
    // player's x long before they come into view, so their x does not matter.
    void hunters(double t, int n, double dt, int health, double speed) {
        for (int i = 0; i < n; ++i)
            hunter(t + dt * i, -6 + 12.0 * i / (n > 1 ? n - 1 : 1), health, speed);
    }
    void drifters(double t, std::vector<double> xs, double dt, int health, double speed) {
        for (size_t i = 0; i < xs.size(); ++i) drifter(t + dt * i, xs[i], health, speed);
    }
    void gunners(double t, std::vector<double> xs, double dt, int health, double speed) {
        for (size_t i = 0; i < xs.size(); ++i) gunner(t + dt * i, xs[i], health, speed);
    }
    Level done() { return lv_; }

private:
    void steady(int kind, double t, double x, int health, double speed) {
        add(kind, x, kEntry - speed * kFps * t, health, speed);
    }
    void add(int kind, double x, double z, int health, double speed) {
        lv_.objects.push_back({kind, round_to(x, 0.01), 0, round_to(z, 0.01), health, speed});
    }
    Level lv_;
};

// Hunters, gunners and the boss all fly at the drifters' entry speed of 0.1
// per frame until they come into view, so that nothing overtakes anything
// on the way down from far above (an overtaking hunter would steer into
// whatever it passes and both would explode out of sight). Only drifters,
// after they have come into view, and medipacks (which touch nothing but
// the player) move at other speeds.
constexpr double kFormation = 0.1;

// Level 1: single laser, five rockets. Hunters, drifters and gunners in
// small groups, two medipacks, then the boss at about 1:40.
Level level1() {
    Builder b("level1.txt", 5, 1, 1);
    b.player(200);
    const double v = kFormation;
    b.hunters(3, 3, 0.8, 10, v);
    b.drifters(9, {-8, 0, 8}, 1.0, 20, 0.03);
    b.gunners(17, {-5, 5}, 0.8, 20, v);
    b.hunters(23, 4, 0.8, 10, v);
    b.drifters(30, {-10, -3, 4, 11}, 0.9, 20, 0.035);
    b.gunners(38, {-7, 0, 7}, 0.8, 20, v);
    b.medipack(43, 2, 50, 0.04);
    b.hunters(48, 4, 0.8, 10, v);
    b.drifters(56, {-6, 2, 10}, 0.9, 20, 0.04);
    b.gunners(62, {12, -12}, 0.8, 20, v);
    b.hunters(68, 3, 0.8, 10, v);
    b.drifters(74, {-9, -1, 7}, 0.9, 20, 0.03);
    b.gunners(82, {-6, 2, 10}, 0.8, 20, v);
    b.hunters(88, 4, 0.8, 10, v);
    b.medipack(93, -0.5, 60, 0.08);
    b.boss(100, -3, 350, v);
    return b.done();
}

// Level 2: double laser, seven rockets. Bigger waves, tougher drifters and
// gunners, two medipacks, the boss at about 1:50.
Level level2() {
    Builder b("level2.txt", 7, 2, 2);
    b.player(200);
    const double v = kFormation;
    b.hunters(3, 5, 0.7, 10, v);
    b.drifters(9, {-10, -3, 4, 11}, 0.7, 30, 0.04);
    b.gunners(16, {-8, 0, 8}, 0.6, 30, v);
    b.hunters(23, 4, 0.7, 10, v);
    b.drifters(30, {9, 1, -7}, 0.7, 30, 0.045);
    b.medipack(35, -2, 60, 0.04);
    b.gunners(40, {-10, -4, 2, 8}, 0.6, 30, v);
    b.hunters(48, 5, 0.7, 20, v);
    b.drifters(57, {-11, -5, 1, 7}, 0.6, 30, 0.05);
    b.gunners(64, {-5, 5}, 0.6, 30, v);
    b.hunters(70, 3, 0.7, 20, v);
    b.drifters(78, {-8, 2, 12}, 0.6, 30, 0.05);
    b.hunters(86, 4, 0.7, 20, v);
    b.gunners(94, {-12, 12}, 0.6, 30, v);
    b.medipack(102, -0.5, 80, 0.08);
    b.boss(110, -3, 400, v);
    return b.done();
}

// Level 3: double laser, eight rockets. Armoured hunters (20, so both
// lasers must hit), fast drifters, gunner lines, three medipacks, the boss
// at about 2:00.
Level level3() {
    Builder b("level3.txt", 8, 2, 3);
    b.player(200);
    const double v = kFormation;
    b.hunters(3, 4, 0.6, 20, v);
    b.drifters(9, {-9, -3, 3, 9}, 0.6, 40, 0.05);
    b.gunners(16, {-9, 0, 9}, 0.5, 30, v);
    b.hunters(24, 4, 0.6, 20, v);
    b.medipack(30, 0, 60, 0.04);
    b.drifters(34, {11, 5, -1, -7}, 0.6, 40, 0.06);
    b.gunners(41, {-8, 0, 8}, 0.5, 30, v);
    b.hunters(48, 4, 0.6, 20, v);
    b.medipack(57, -4, 60, 0.04);
    b.gunners(62, {-11, -4, 4}, 0.5, 30, v);
    b.drifters(71, {-10, -2, 6}, 0.6, 40, 0.06);
    b.hunters(79, 4, 0.6, 20, v);
    b.drifters(88, {12, 4, -4}, 0.6, 40, 0.05);
    b.gunners(95, {-8, 0, 8}, 0.5, 30, v);
    b.hunters(104, 3, 0.6, 20, v);
    b.medipack(114, -0.5, 100, 0.08);
    b.boss(122, -3, 450, v);
    return b.done();
}

}  // namespace

std::vector<Level> make_levels() {
    std::vector<Level> levels = {level1(), level2(), level3()};
    for (const Level& l : levels) {
        std::string err = check_level(l);
        if (!err.empty()) throw std::runtime_error(l.file + ": " + err);
    }
    return levels;
}

std::string check_level(const Level& l) {
    if (l.objects.empty() || l.objects.size() > 50) return "needs 1 to 50 records";
    if (l.objects.front().kind != kPlayer) return "the first record must be the player";
    bool boss = false;
    for (size_t i = 0; i < l.objects.size(); ++i) {
        const LevelObject& o = l.objects[i];
        if (o.kind == kBoss) boss = true;
        if (i > 0 && (o.kind < 2 || o.kind > 7 || o.kind == 4))
            return "record of an unplaceable kind";
        if (o.y != 0) return "y must be 0";
    }
    if (!boss) return "no boss, so the next level would never load";
    return "";
}

std::string format_number(double v) {
    // Thousandths as an integer, printed without trailing zeros.
    long long k = static_cast<long long>(dfloor(dabs(v) * 1000.0 + 0.5));
    bool neg = v < 0 && k != 0;
    char buf[64];
    long long ip = k / 1000, fp = k % 1000;
    if (fp == 0) {
        std::snprintf(buf, sizeof buf, "%s%lld", neg ? "-" : "", ip);
    } else {
        char frac[8];
        std::snprintf(frac, sizeof frac, "%03lld", fp);
        int len = 3;
        while (len > 0 && frac[len - 1] == '0') --len;
        frac[len] = '\0';
        std::snprintf(buf, sizeof buf, "%s%lld.%s", neg ? "-" : "", ip, frac);
    }
    return buf;
}

std::string format_level(const Level& level) {
    std::string s;
    s += std::to_string(level.objects.size()) + "," + std::to_string(level.rockets) + "," +
         std::to_string(level.mode) + "\n";
    s += std::to_string(level.unused) + "\n";
    s += "\n";
    for (const LevelObject& o : level.objects) {
        s += std::to_string(o.kind) + "\n";
        s += format_number(o.x) + "," + format_number(o.y) + "," + format_number(o.z) + "\n";
        s += std::to_string(o.health) + "\n";
        s += format_number(o.speed) + "\n";
        s += "\n";
    }
    return s;
}

}  // namespace assetgen
