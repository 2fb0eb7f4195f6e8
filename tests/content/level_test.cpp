// The three level files of data/, read back with a small
// strict parser of the usual one-item-per-line layout, and checked against
// the rules that make them load and play: the player first, a boss in each,
// every kind of enemy, y = 0, start positions above the view, arrival times
// and a difficulty that rises from level to level.
//
// The strict parser here is stricter than the format (it wants exactly the
// layout that the generator writes) and does not depend on the game. The
// last test also loads each file through the game's own loader, Level_laden
// (world/level.cpp), and compares the object table with what the
// parser read.

#include "world/level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "tests/content/content_files.h"
#include "world/objekte.h"
#include "world/spieler.h"

namespace {

using content_test::data_dir;

struct Record {
    int kind = 0;
    double x = 0, y = 0, z = 0;
    int health = 0;
    double speed = 0;
};

struct LevelFile {
    int count = 0, rockets = 0, mode = 0, unused = 0;
    std::vector<Record> records;
};

// Parses the usual layout; returns an empty string or what is wrong, with
// the line number.
std::string parse_strict(const std::string& text, LevelFile& out) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    const std::regex integer("-?[0-9]+");
    const std::regex real("-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?");
    const std::string r = "(-?[0-9]+(?:\\.[0-9]+)?(?:[eE][-+]?[0-9]+)?)";
    const std::regex three_ints("(-?[0-9]+),(-?[0-9]+),(-?[0-9]+)");
    const std::regex three_reals(r + "," + r + "," + r);
    size_t n = 0;
    auto where = [&](const char* what) {
        return std::string(what) + " at line " + std::to_string(n + 1);
    };
    std::smatch m;
    if (n >= lines.size() || !std::regex_match(lines[n], m, three_ints))
        return where("header count,rockets,mode");
    out.count = std::stoi(m[1]), out.rockets = std::stoi(m[2]), out.mode = std::stoi(m[3]);
    ++n;
    if (n >= lines.size() || !std::regex_match(lines[n], integer)) return where("unused integer");
    out.unused = std::stoi(lines[n]);
    ++n;
    if (n >= lines.size() || !lines[n].empty()) return where("empty line after the header");
    ++n;
    for (int i = 0; i < out.count; ++i) {
        Record rec;
        if (n >= lines.size() || !std::regex_match(lines[n], integer)) return where("kind");
        rec.kind = std::stoi(lines[n++]);
        if (n >= lines.size() || !std::regex_match(lines[n], m, three_reals)) return where("x,y,z");
        rec.x = std::stod(m[1]), rec.y = std::stod(m[2]), rec.z = std::stod(m[3]);
        ++n;
        if (n >= lines.size() || !std::regex_match(lines[n], integer)) return where("health");
        rec.health = std::stoi(lines[n++]);
        if (n >= lines.size() || !std::regex_match(lines[n], real)) return where("speed");
        rec.speed = std::stod(lines[n++]);
        if (n >= lines.size() || !lines[n].empty()) return where("empty line after a record");
        ++n;
        out.records.push_back(rec);
    }
    if (n != lines.size()) return where("text after the last record");
    if (text.empty() || text.back() != '\n') return "the file does not end with a line end";
    return "";
}

LevelFile load(int level) {
    std::string path = data_dir() + "/level" + std::to_string(level) + ".txt";
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    LevelFile lf;
    std::string err = parse_strict(ss.str(), lf);
    EXPECT_EQ(err, "") << path;
    return lf;
}

constexpr int kPlayer = 1, kHunter = 2, kDrifter = 3, kBoss = 5, kMedipack = 6, kGunner = 7;
double height_of(int kind) { return kind == kBoss ? 4.0 : 1.0; }
double width_of(int kind) { return kind == kBoss ? 6.0 : 1.0; }
bool steers(int kind) { return kind == kHunter || kind == kBoss; }
bool can_collide(int kind) {
    return kind == kHunter || kind == kDrifter || kind == kBoss || kind == kGunner;
}

// z speed (per frame at speed factor 1) before an object reaches the entry
// line z = -12: drifters slide in at 0.1, all others move at
// their own speed.
double entry_speed(const Record& r) { return r.kind == kDrifter ? 0.1 : r.speed; }

// Frames until the object's lower edge crosses the top of the view
// (z = -10.6 at the player's plane).
double frames_to_view(const Record& r) {
    double view = -10.6 - height_of(r.kind);
    if (r.kind == kDrifter) {
        double pre = std::max(0.0, (-12.0 - r.z) / 0.1);
        return pre + (view - std::max(r.z, -12.0)) / r.speed;
    }
    return (view - r.z) / r.speed;
}

class Level : public ::testing::TestWithParam<int> {};

TEST_P(Level, ParsesAndHoldsAtMostFiftyRecords) {
    LevelFile lf = load(GetParam());
    EXPECT_EQ(static_cast<int>(lf.records.size()), lf.count);
    EXPECT_GE(lf.count, 2);
    EXPECT_LE(lf.count, 50) << "records beyond the 50th are dropped";
}

TEST_P(Level, StartsWithThePlayerInsideItsLimits) {
    LevelFile lf = load(GetParam());
    ASSERT_FALSE(lf.records.empty());
    const Record& p = lf.records.front();
    EXPECT_EQ(p.kind, kPlayer) << "record 1 becomes slot 0, the player";
    EXPECT_GE(p.z, -10.0);
    EXPECT_LE(p.z + 1.0, 9.0);
    EXPECT_GE(p.x, -14.0);
    EXPECT_LE(p.x + 1.0, 14.0);
    EXPECT_GT(p.health, 0);
    EXPECT_LE(p.health, 200) << "the health bar is full at 200";
    for (size_t i = 1; i < lf.records.size(); ++i)
        EXPECT_NE(lf.records[i].kind, kPlayer) << "record " << i + 1;
}

TEST_P(Level, HasOneBossAndEveryKindOfEnemyAndAMedipack) {
    LevelFile lf = load(GetParam());
    int count[8] = {0};
    for (size_t i = 1; i < lf.records.size(); ++i) {
        int k = lf.records[i].kind;
        ASSERT_TRUE(k == kHunter || k == kDrifter || k == kBoss || k == kMedipack || k == kGunner)
            << "record " << i + 1 << " has kind " << k;
        ++count[k];
    }
    EXPECT_EQ(count[kBoss], 1) << "the boss's removal loads the next level";
    EXPECT_GT(count[kHunter], 0);
    EXPECT_GT(count[kDrifter], 0);
    EXPECT_GT(count[kGunner], 0);
    EXPECT_GT(count[kMedipack], 0);
}

TEST_P(Level, KeepsYZeroAndStartsEveryObjectInsideTheFieldAndAboveTheView) {
    LevelFile lf = load(GetParam());
    for (size_t i = 0; i < lf.records.size(); ++i) {
        const Record& r = lf.records[i];
        EXPECT_EQ(r.y, 0.0) << "record " << i + 1;
        if (i == 0) continue;
        EXPECT_GE(r.x, -14.0) << "record " << i + 1;
        EXPECT_LE(r.x + width_of(r.kind), 14.0) << "record " << i + 1;
        EXPECT_LT(r.z + height_of(r.kind), -10.6)
            << "record " << i + 1 << " would appear inside the view";
        EXPECT_GT(r.health, 0) << "record " << i + 1;
        EXPECT_GT(r.speed, 0.0) << "record " << i + 1;
        EXPECT_LE(r.speed, 0.1) << "record " << i + 1;
    }
}

TEST_P(Level, LastsOneAndAHalfToThreeMinutesWithTheBossLast) {
    LevelFile lf = load(GetParam());
    double boss_frames = -1, last_other = 0;
    for (size_t i = 1; i < lf.records.size(); ++i) {
        double f = frames_to_view(lf.records[i]);
        if (lf.records[i].kind == kBoss)
            boss_frames = f;
        else
            last_other = std::max(last_other, f);
    }
    ASSERT_GT(boss_frames, 0);
    // the boss comes into view after everything else, 1:25 to 2:50 in
    EXPECT_GT(boss_frames, last_other);
    EXPECT_GE(boss_frames / 50.0, 85.0);
    EXPECT_LE(boss_frames / 50.0, 170.0);
    // and no long lull: something new comes into view at least every 12 s
    std::vector<double> t;
    for (size_t i = 1; i < lf.records.size(); ++i)
        t.push_back(frames_to_view(lf.records[i]) / 50.0);
    std::sort(t.begin(), t.end());
    EXPECT_LE(t.front(), 10.0);
    for (size_t i = 1; i < t.size(); ++i)
        EXPECT_LE(t[i] - t[i - 1], 12.0) << "gap before " << t[i] << " s";
}

// Objects that can run into each other must not meet on the way down from
// far above, out of sight: an overtaking hunter would steer into what it
// passes and both would explode unseen. Checked from
// the level start until the first of the two reaches the entry line.
TEST_P(Level, NothingMeetsOutOfSight) {
    LevelFile lf = load(GetParam());
    const auto& v = lf.records;
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j) {
            const Record &a = v[i], &b = v[j];
            if (!can_collide(a.kind) || !can_collide(b.kind)) continue;
            if (!steers(a.kind) && !steers(b.kind) && std::fabs(a.x - b.x) >= 1.0)
                continue;  // separate columns
            double ta = (-12.0 - a.z) / entry_speed(a), tb = (-12.0 - b.z) / entry_speed(b);
            double T = std::max(0.0, std::min(ta, tb));
            // z(a) - z(b) is linear in t on [0, T]; the boxes overlap while it is
            // strictly between -height(a) and height(b)
            double d0 = a.z - b.z;
            double d1 = (a.z + entry_speed(a) * T) - (b.z + entry_speed(b) * T);
            double lo = std::min(d0, d1), hi = std::max(d0, d1);
            bool meet = lo < height_of(b.kind) + 0.2 && hi > -height_of(a.kind) - 0.2;
            EXPECT_FALSE(meet) << "records " << i + 1 << " and " << j + 1
                               << " meet before they come into view";
        }
}

TEST_P(Level, BossIsAFightYetBeatableWithTheRocketsGiven) {
    LevelFile lf = load(GetParam());
    int boss = 0;
    for (const Record& r : lf.records)
        if (r.kind == kBoss) boss = r.health;
    EXPECT_GE(boss, 300) << "at least 30 laser hits";
    EXPECT_LE(boss, 100 * lf.rockets) << "the rockets alone can bring it down";
    EXPECT_GE(lf.rockets, 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, Level, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

TEST(Levels, DifficultyRisesFromLevelOneToThree) {
    LevelFile l[3] = {load(1), load(2), load(3)};
    EXPECT_EQ(l[0].mode, 1) << "level 1 starts with a single laser";
    EXPECT_EQ(l[1].mode, 2) << "double laser from level 2 on";
    EXPECT_EQ(l[2].mode, 2);
    int enemy_health[3] = {0, 0, 0}, boss[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
        for (const Record& r : l[k].records) {
            if (r.kind == kHunter || r.kind == kDrifter || r.kind == kGunner)
                enemy_health[k] += r.health;
            if (r.kind == kBoss) boss[k] = r.health;
        }
    for (int k = 1; k < 3; ++k) {
        EXPECT_GE(l[k].rockets, l[k - 1].rockets);
        EXPECT_GT(enemy_health[k], enemy_health[k - 1]) << "level " << k + 1;
        EXPECT_GT(boss[k], boss[k - 1]) << "level " << k + 1;
    }
}

TEST_P(Level, LoadsThroughTheGamesLoaderAsParsed) {
    const int n = GetParam();
    LevelFile lf = load(n);
    std::FILE* saved_log = log_file;
    log_file = nullptr;  // the loader's lines are not looked at here
    Objekte_initialisieren();
    Level_zuruecksetzen();
    const std::string path = data_dir() + "/level" + std::to_string(n) + ".txt";
    ASSERT_EQ(Level_laden(path.c_str()), 1) << path;
    log_file = saved_log;
    EXPECT_EQ(raketen, lf.rockets);
    EXPECT_EQ(weapon_mode, lf.mode);
    for (int i = 0; i < kObjektAnzahl; ++i) {
        if (i >= static_cast<int>(lf.records.size())) {
            EXPECT_EQ(Objekte[i].kind, kind_free) << "slot " << i;
            continue;
        }
        const Record& r = lf.records[i];
        const Objekt& o = Objekte[i];
        EXPECT_EQ(o.kind, r.kind) << "slot " << i;
        EXPECT_EQ(o.pos.x, static_cast<float>(r.x)) << "slot " << i;
        EXPECT_EQ(o.pos.y, static_cast<float>(r.y)) << "slot " << i;
        EXPECT_EQ(o.pos.z, static_cast<float>(r.z)) << "slot " << i;
        EXPECT_EQ(o.health, r.health) << "slot " << i;
        EXPECT_EQ(o.speed, static_cast<float>(r.speed)) << "slot " << i;
        if (r.kind == kBoss) {
            EXPECT_EQ(boss_slot, i);
        }
    }
    Objekte_initialisieren();
    Level_zuruecksetzen();
}

TEST(LevelParser, RejectsASpaceBeforeAComma) {
    LevelFile lf;
    EXPECT_EQ(parse_strict("1,3,1\n0\n\n1\n0,0,5\n100\n0\n\n", lf), "");
    LevelFile bad;
    EXPECT_NE(parse_strict("1 ,3,1\n0\n\n1\n0,0,5\n100\n0\n\n", bad), "");
    LevelFile bad2;
    EXPECT_NE(parse_strict("1,3,1\n0\n\n1\n0 ,0,5\n100\n0\n\n", bad2), "");
}

}  // namespace
