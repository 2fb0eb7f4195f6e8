// levelsim: a design aid for the level files, not part of the game or of the
// generator. It re-implements, in one file, the game rules that decide
// whether a level plays well (spec Parts 2.1-2.3, 3.1-3.3: objects, player
// control, enemy behaviour, shots, hits and contacts; no particles, sound or
// drawing) at speed factor 1, and flies a simple autopilot through a level:
// steer under the nearest enemy wholly above the player (but never sideways
// into an enemy at the player's own height), fire lasers all the time, and
// only rockets (no lasers) while the boss is the target. With -smart it also
// steps aside from enemy shots and keeps beside the boss's volley.
//
// It prints when each object comes into view and how it ends, the player's
// health, and when the boss falls. The real autopilot test will run the
// game's own simulation code once it exists; this only guided the design.
//
// Build and run:
//   g++ -std=c++20 -O2 -o /tmp/levelsim tools/assetgen/levelsim/levelsim.cpp
//   /tmp/levelsim data/level1.txt [-q] [-smart] [-stay] [-boss HP] [-rockets N]
//
// -stay: with no target the autopilot stays where it is (by default it goes
// back to the middle). -boss and -rockets override the level file.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One slot of the table O, and also one record read from a level file. Kind 0 marks a free slot. x
// and z are the upper left corner, sx and sz the extent, and z grows down the screen.
struct Obj {
  int kind = 0;
  float x = 0, y = 0, z = 0;
  float sx = 1, sz = 1;
  int health = 10;
  int tex_row = 0, tex_col = 0;
  float vx = 0, vz = 0;
  float speed = 0;
  int timer = 0;
  int oof = 0;
  // bookkeeping for the report
  int record = -1;
  // Stays -1 until main first finds the lower edge below z -10.6, so the coming into view is
  // reported once per object.
  int seen_frame = -1;
  int end_frame = -1;
  const char* end = nullptr;
};

// A shot in flight. The owner is a slot number in O, not a kind, so whatever sits in that slot at
// the moment of the hit is taken for the shooter.
struct Shot {
  int kind, damage, age, owner;
  float x, y, z, dx, dz;
};

// Slot 0 has to be the player, as steering, contacts and scoring all address it by number. Since
// create takes the lowest free slot, the player must be the first record of the level file.
Obj O[50];
std::vector<Shot> shots;
int raketen = 0, weapon_mode = 2, boss_slot = -1;
int frame = 0;
bool quiet = false;

// statistics
int friendly_hits = 0, enemy_contacts = 0, player_hits_taken = 0, damage_by_shots = 0, damage_by_contact = 0;
int kills_by_player = 0, escaped = 0, medipacks_taken = 0, rockets_fired = 0;
int damage_from[8] = {0};  // damage taken by the player, by the kind of the shooter or rammer

const char* kind_name(int k) {
  switch (k) {
    case 1: return "player";
    case 2: return "hunter";
    case 3: return "drifter";
    case 4: return "explosion";
    case 5: return "boss";
    case 6: return "medipack";
    case 7: return "gunner";
  }
  return "?";
}

// Puts a copy of o into the lowest free slot and sets the size and texture row from the kind,
// whatever o held there. With all 50 slots in use the object is dropped and -1 returned. A boss
// also records its slot for the victory test.
int create(Obj o) {
  for (int i = 0; i < 50; ++i)
    if (O[i].kind == 0) {
      O[i] = o;
      switch (o.kind) {
        case 1: O[i].sx = 1, O[i].sz = 1, O[i].tex_row = 0; break;
        case 2: O[i].sx = 1, O[i].sz = 1, O[i].tex_row = 1; break;
        case 3: O[i].sx = 1, O[i].sz = 1, O[i].tex_row = 2; break;
        case 4: O[i].sx = 1, O[i].sz = 1, O[i].tex_row = 3; break;
        case 5: O[i].sx = 6, O[i].sz = 4, O[i].tex_row = 5, boss_slot = i; break;
        case 6: O[i].sx = 1, O[i].sz = 1, O[i].tex_row = 6; break;
        case 7: O[i].sx = 1, O[i].sz = 1, O[i].tex_row = 7; break;
      }
      O[i].tex_col = 0;
      return i;
    }
  return -1;
}

// The first reason given stands; a later call for the same object changes nothing.
void finish(int i, const char* how) {
  if (O[i].end == nullptr) {
    O[i].end = how;
    O[i].end_frame = frame;
  }
}

// Turns the object into an explosion in its own slot, which stays taken until steuern has run the
// animation, about 16 frames. Contacts and shots ignore kind 4. The kind is lost here, so callers
// must count and print it beforehand.
void explode(int i) {
  O[i].kind = 4;
  O[i].health = 1;
  O[i].vx = O[i].vz = 0;
  O[i].tex_row = 3;
  O[i].tex_col = 0;
  O[i].timer = 0;
}

// The shot starts five steps of dz ahead of the given z, half a unit at 0.1. Its age starts at 20
// and it is dropped above 100, so after 81 moves of 2 * 0.1 it has flown at most 16.2 units.
void fire(float x, float y, float z, float dz, int damage, int owner, int kind) {
  Shot s{kind, damage, 20, owner, x, y, z + 5 * dz, 0, dz};
  shots.push_back(s);
}

// Tests the box of slot, shifted by dx and dz, against the table and settles the first solid
// contact. Returns 1 when the mover survives a contact and must stay put this frame, 0 when
// nothing is in the way or the mover itself blew up.
int kontakt(int slot, float dx, float dz, int skip) {
  Obj& o = O[slot];
  if (o.kind == 4) return 0;
  float x0 = o.x + dx, x1 = o.x + o.sx + dx, z0 = o.z + dz, z1 = o.z + o.sz + dz;
  int j;
  for (j = 0; j < 50; ++j) {
    Obj& t = O[j];
    if (o.kind == 0 || o.kind == 4 || t.kind == 0 || t.kind == 4) continue;
    if (!(t.x < x1 && t.x + t.sx > x0 && t.z < z1 && t.z + t.sz > z0)) continue;
    // Picking up a medipack does not end the loop, so the player can take one and still hit an
    // enemy in the same call. Health is capped: 190 plus 30 gives 200.
    if (t.kind == 6 && o.kind == 1) {
      o.health += t.health;
      t.kind = 0;
      if (o.health > 200) o.health = 200;
      ++medipacks_taken;
      finish(j, "taken");
      if (!quiet) std::printf("%7.2fs medipack taken, health %d\n", frame / 50.0, o.health);
    }
    if ((t.kind == 1 || t.kind == 2 || t.kind == 3 || t.kind == 5) && j != skip) break;
  }
  if (j == 50) return 0;
  Obj& t = O[j];
  // Each side loses the health the other had before the contact, so both values are saved first. A
  // player with 100 meeting an enemy with 10 ends at 90, the enemy at -90.
  int ht = t.health, ho = o.health;
  t.health = ht - ho;
  o.health = ho - ht;
  if (slot == 0 || j == 0) {
    damage_by_contact += (slot == 0 ? ht : ho);
    damage_from[slot == 0 ? t.kind : o.kind] += (slot == 0 ? ht : ho);
  }
  if (slot != 0 && j != 0) ++enemy_contacts;
  if (!quiet)
    std::printf("%7.2fs contact %s(slot %d) with %s(slot %d)\n", frame / 50.0, kind_name(o.kind), slot,
                kind_name(t.kind), j);
  if (t.health <= 0) {
    finish(j, slot == 0 ? "rammed by player" : "collision");
    explode(j);
  }
  if (o.health > 0) return 1;
  finish(slot, j == 0 ? "rammed player" : "collision");
  explode(slot);
  return 0;
}

// Decides what object i does this frame: sets vx and vz for the bewegen call that follows, fires,
// animates, or frees the slot at z 15. The player has no case here, as its speed comes from the
// keys in main.
void steuern(int i) {
  Obj& o = O[i];
  Obj& p = O[0];
  float sx = 0, sz = 0;
  switch (o.kind) {
    case 2:
      // Hunters follow and fire only while above the player. Comparing left edges is enough
      // because both are one unit wide. The timer gains one per frame, so shots come at least 30
      // frames (0.6 s) apart.
      if (p.z > o.z) {
        if (p.x > o.x) sx = 0.05f;
        if (p.x < o.x) sx = -0.05f;
        if (o.timer >= 30 && p.z - o.z <= 15) {
          o.timer = 0;
          fire(o.x + o.sx / 2, o.y, o.z + o.sz, 0.1f, 5, i, 0);
        }
      }
      o.vx = sx, o.vz = o.speed;
      if (o.z >= 15) finish(i, "escaped"), ++escaped, o.kind = 0;
      break;
    case 7:
      if (p.z > o.z && o.timer >= 25 && p.z - o.z <= 16) {
        o.timer = 0;
        fire(o.x + o.sx / 2, o.y, o.z + o.sz, 0.1f, 5, i, 0);
      }
      o.vx = 0, o.vz = o.speed;
      if (o.z >= 15) finish(i, "escaped"), ++escaped, o.kind = 0;
      break;
    case 3:
      if (o.timer >= 10) {
        o.timer = 0;
        if (++o.tex_col > 2) o.tex_col = 0;
      }
      // Far above the view a drifter comes in at a fixed 0.1 per frame; its own speed applies from
      // z -12 on.
      o.vx = 0, o.vz = o.z < -12 ? 0.1f : o.speed;
      if (o.z >= 15) finish(i, "escaped"), ++escaped, o.kind = 0;
      break;
    case 4:
      if (o.timer >= 3) {
        o.timer = 0;
        o.tex_col += 1;
        // Grows by a tenth around a fixed centre: the corner moves back by half the growth. A
        // width of 1 becomes 1.1 and x drops by 0.05. The old sizes are saved so that both lines
        // use the same value.
        float sxo = o.sx, szo = o.sz;
        o.x -= sxo / 20;
        o.z -= szo / 20;
        o.sx += sxo / 10;
        o.sz += szo / 10;
        if (o.tex_col > 4) o.kind = 0;
      }
      break;
    case 5: {
      // The boss is six units wide and the player one, so here the centres are compared, not the
      // left edges.
      float bc = o.x + o.sx / 2, pc = p.x + p.sx / 2;
      if (p.z > o.z) {
        if (bc < pc) sx = 0.05f;
        if (bc > pc) sx = -0.05f;
        if (o.timer >= 30 && p.z - o.z <= 20) {
          o.timer = 0;
          float z = o.z + 0.25f + o.sz;
          fire(bc, o.y, z, 0.1f, 25, i, 1);
          fire(bc - 0.5f, o.y, z, 0.1f, 5, i, 0);
          fire(bc + 0.5f, o.y, z, 0.1f, 5, i, 0);
        }
      }
      // Keeps the boss 11 to 12 units above the player: it closes in beyond 12, backs off below 11
      // unless it is already at z -11, and otherwise holds its height. With the player at z 8 it
      // stops near z -4.
      float d = p.z - o.z;
      if (d > 12) sz = o.speed;
      if (d < 11 && o.z > -11) sz = -o.speed;
      o.vx = sx, o.vz = sz;
      if (o.z >= 15) finish(i, "escaped"), ++escaped, o.kind = 0;
      break;
    }
    case 6:
      o.vx = 0, o.vz = o.speed;
      if (o.z >= 15) finish(i, "missed"), o.kind = 0;
      break;
  }
}

// Carries out the speed set by steuern or the keys. Only the sideways step is tested ahead; an
// overlap that comes from moving in z is found by a later call. A blocked object makes neither
// step.
void bewegen(int i) {
  Obj& o = O[i];
  int blocked = 0;
  // The object's own slot is passed as skip, or it would collide with itself. Explosions and
  // medipacks start no contact; a medipack is taken when the player moves.
  if (o.kind != 4 && o.kind != 6) blocked = kontakt(i, o.vx, 0, i);
  if (!blocked) {
    o.x += o.vx;
    o.z += o.vz;
  }
  if (o.kind != 5) {
    if (o.x < -14) o.x = -14;
    if (o.x + o.sx > 14) o.x = 14 - o.sx;
  }
  if (o.kind == 1) {
    if (o.z < -10) o.z = -10;
    if (o.z + o.sz > 9) o.z = 9 - o.sz;
  }
  // Speeds last one frame, so they must be set again before each call.
  o.vx = o.vz = 0;
}

// Applies the shot to the first slot it hits and returns 1 if there was one, which tells
// update_shots to drop it. The test takes two opposite corners of a 0.4 square; a shot cannot hit
// its owner, an explosion or a medipack.
int treffer(const Shot& s) {
  int j;
  for (j = 0; j < 50; ++j) {
    Obj& o = O[j];
    if (o.kind == 0 || o.kind == 4 || o.kind == 6 || j == s.owner) continue;
    bool a = s.x > o.x && o.x + o.sx > s.x && s.z > o.z && o.z + o.sz > s.z;
    float x2 = s.x + 0.4f, z2 = s.z + 0.4f;
    bool b = x2 > o.x && o.x + o.sx > x2 && z2 > o.z && o.z + o.sz > z2;
    if (a || b) break;
  }
  if (j == 50) return 0;
  Obj& o = O[j];
  o.health -= s.damage;
  if (j == 0) {
    ++player_hits_taken;
    damage_by_shots += s.damage;
    // The shooter's kind is read at the moment of the hit. If it has blown up or left since
    // firing, the damage lands under kind 4 or 0, which the report adds up as exploded shooters.
    if (O[s.owner].kind >= 0 && O[s.owner].kind < 8) damage_from[O[s.owner].kind == 4 ? 4 : O[s.owner].kind] += s.damage;
    if (!quiet)
      std::printf("%7.2fs player hit by a %s of a %s, health %d\n", frame / 50.0, s.kind ? "rocket" : "laser",
                  kind_name(O[s.owner].kind), o.health);
  } else if (s.owner != 0) {
    ++friendly_hits;
  }
  if (o.health <= 0) {
    if (s.owner == 0) ++kills_by_player;
    finish(j, s.owner == 0 ? "shot by player" : "shot by enemy");
    explode(j);
  } else if (s.kind == 1) {
    // A rocket that does not kill leaves a separate small explosion at the point of impact. It is
    // only for show, so it does not matter if the table is full.
    Obj e;
    e.kind = 4, e.x = s.x, e.y = s.y, e.z = s.z, e.health = 0;
    create(e);
  }
  return 1;
}

// Tests each shot where it stands and moves it afterwards, so a new shot can already hit at its
// starting point in the frame it was fired.
void update_shots() {
  std::vector<Shot> keep;
  for (size_t k = 0; k < shots.size(); ++k) {
    Shot s = shots[k];
    int hit = treffer(s);
    if (s.age > 100 || hit || s.z < -10) continue;
    s.x += 2 * s.dx;
    s.z += 2 * s.dz;
    s.age += 1;
    keep.push_back(s);
  }
  shots.swap(keep);
}

// Reads a header of three numbers joined by commas and a fourth that is ignored, then count
// records in file order. False means the file could not be opened or a line did not match; recs
// may then be partly filled.
bool load(const char* path, std::vector<Obj>& recs) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return false;
  int count, unused;
  if (std::fscanf(f, "%d,%d,%d %d", &count, &raketen, &weapon_mode, &unused) != 4) return false;
  for (int i = 0; i < count; ++i) {
    Obj o;
    if (std::fscanf(f, "%d %f,%f,%f %d %f", &o.kind, &o.x, &o.y, &o.z, &o.health, &o.speed) != 6) return false;
    o.record = i;
    recs.push_back(o);
  }
  std::fclose(f);
  return true;
}

}  // namespace

// Negative means no override. A rocket count of 0 is accepted, while the boss's health must be
// above 0 to take effect.
int boss_hp = -1, rockets_override = -1;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: levelsim LEVELFILE [-q] [-smart]\n");
    return 2;
  }
  bool smart = false, stay = false;
  for (int a = 2; a < argc; ++a) {
    if (!std::strcmp(argv[a], "-q")) quiet = true;
    if (!std::strcmp(argv[a], "-smart")) smart = true;
    if (!std::strcmp(argv[a], "-stay")) stay = true;
    if (!std::strcmp(argv[a], "-boss") && a + 1 < argc) boss_hp = std::atoi(argv[++a]);
    if (!std::strcmp(argv[a], "-rockets") && a + 1 < argc) rockets_override = std::atoi(argv[++a]);
  }
  std::vector<Obj> recs;
  if (!load(argv[1], recs)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  for (Obj& o : recs) {
    if (o.kind == 5 && boss_hp > 0) o.health = boss_hp;
    create(o);
  }
  if (rockets_override >= 0) raketen = rockets_override;
  int start_health = O[0].health;
  int min_health = O[0].health;
  int boss_seen = -1;
  int health_at_boss = -1;
  std::vector<Obj> all;
  // Six minutes at 50 frames per second, 18000 frames; after that the run counts as a time out.
  const int max_frames = 50 * 60 * 6;
  bool won = false, died = false;
  for (frame = 0; frame < max_frames; ++frame) {
    Obj& p = O[0];
    // --- autopilot: keys for this frame
    bool up = false, down = false, left = false, right = false, k_laser = true, k_rocket = false;
    int target = -1;
    float best = 1e9f;
    float pcx = p.x + p.sx / 2, pcz = p.z + p.sz / 2;
    for (int i = 1; i < 50; ++i) {
      Obj& o = O[i];
      if (!(o.kind == 2 || o.kind == 3 || o.kind == 5 || o.kind == 7)) continue;
      if (o.z + o.sz < -10.6f || o.z + o.sz > p.z) continue;  // not in view or not wholly above
      float dx = o.x + o.sx / 2 - pcx, dz = o.z + o.sz / 2 - pcz;
      float d = std::sqrt(dx * dx + dz * dz);
      if (d < best) best = d, target = i;
    }
    if (target >= 0) {
      Obj& t = O[target];
      float tx = t.x + t.sx / 2;
      // At 1.6 from the boss's centre the player's near edge is 1.1 away, while the volley covers
      // -0.5 to +0.9. The lasers and rockets still reach the boss, which extends 3 units to each
      // side.
      if (smart && t.kind == 5) tx += (t.x + t.sx / 2 < pcx ? 1.6f : -1.6f);  // beside the boss's volley
      // The dead band of 0.05 either way matches the step of 0.1 per frame, so the ship settles
      // instead of swinging about the target.
      if (pcx < tx - 0.05f) right = true;
      if (pcx > tx + 0.05f) left = true;
      if (t.kind == 5 && raketen > 0) k_laser = false, k_rocket = true;
    } else if (!stay) {
      if (pcx < -0.05f) right = true;
      if (pcx > 0.05f) left = true;
    }
    if (smart) {
      // step aside from an enemy shot about to hit
      for (const Shot& s : shots)
        if (s.owner != 0 && s.z < p.z + 1 && s.z > p.z - 3 && s.x + 0.4f > p.x - 0.2f && s.x < p.x + p.sx + 0.2f) {
          // Moves away from the middle of the shot, 0.2 from its edge. This overrides the steering
          // towards the target, and the last threatening shot in the list decides.
          if (s.x + 0.2f < pcx) right = true, left = false;
          else left = true, right = false;
        }
    }
    // never step sideways into an enemy at the player's own height
    if (left || right) {
      // Looks at the place the player would have after this step. It runs last so that it can also
      // cancel a sidestep.
      float nx = p.x + (right ? 0.1f : -0.1f);
      for (int i = 1; i < 50; ++i) {
        Obj& o = O[i];
        if (!(o.kind == 2 || o.kind == 3 || o.kind == 5 || o.kind == 7)) continue;
        if (o.x < nx + p.sx + 0.05f && o.x + o.sx > nx - 0.05f && o.z < p.z + p.sz + 0.3f && o.z + o.sz > p.z - 0.3f)
          left = right = false;
      }
    }
    (void)up;
    (void)down;
    // --- movement keys
    if (O[0].kind) {
      if (up) p.vz = -0.1f;
      if (down) p.vz = 0.1f;
      if (right) p.vx = 0.1f;
      if (left) p.vx = -0.1f;
    }
    // --- fire keys
    float cx = p.x + p.sx / 2;
    // Lasers and rockets share one timer. Held laser keys reset it every 12 frames, so it would
    // never reach the 30 a rocket needs; that is why the autopilot lets go of the laser at the
    // boss.
    if (k_laser && p.timer >= 12) {
      p.timer = 0;
      if (weapon_mode == 1) fire(cx, p.y, p.z, -0.1f, 10, 0, 0);
      if (weapon_mode == 2) fire(cx - 0.2f, p.y, p.z, -0.1f, 10, 0, 0), fire(cx + 0.2f, p.y, p.z, -0.1f, 10, 0, 0);
    }
    if (k_rocket && p.timer >= 30 && raketen > 0) {
      p.timer = 0;
      --raketen;
      ++rockets_fired;
      fire(cx, p.y, p.z, -0.1f, 100, 0, 1);
    }
    // --- level switch
    if (boss_slot != -1 && O[boss_slot].kind == 0) {
      won = true;
      break;
    }
    // --- objects
    for (int i = 0; i < 50; ++i) {
      if (O[i].kind == 0) continue;
      steuern(i);
      bewegen(i);
      O[i].oof = (O[i].z < -15 || O[i].z > 15);
      if (O[i].kind != 0 && O[i].kind != 4 && O[i].seen_frame < 0 && O[i].z + O[i].sz > -10.6f) {
        O[i].seen_frame = frame;
        if (O[i].kind == 5) boss_seen = frame, health_at_boss = O[0].health;
        if (!quiet)
          std::printf("%7.2fs %-8s (record %2d) comes into view at x %.1f\n", frame / 50.0, kind_name(O[i].kind),
                      O[i].record, O[i].x);
      }
      if (O[i].timer < 100) ++O[i].timer;
    }
    update_shots();
    // The kind is checked because explode sets the health to 1, which would otherwise pass for the
    // minimum.
    if (O[0].kind == 1 && O[0].health < min_health) min_health = O[0].health;
    if (O[0].kind != 1) {
      died = true;
      break;
    }
  }
  double secs = frame / 50.0;
  std::printf("%s: %s after %.1f s; boss in view at %.1f s; player health %d -> %d at the boss -> %d (min %d)\n",
              argv[1], won ? "BOSS DOWN" : (died ? "PLAYER DIED" : "TIME OUT"), secs, boss_seen / 50.0, start_health,
              health_at_boss, O[0].kind == 1 ? O[0].health : 0, min_health);
  std::printf("  kills by player %d, escaped %d, medipacks %d, rockets fired %d (left %d), hits taken %d (%d dmg), "
              "contact dmg %d, enemy friendly-fire hits %d, enemy-enemy contacts %d\n",
              kills_by_player, escaped, medipacks_taken, rockets_fired, raketen, player_hits_taken, damage_by_shots,
              damage_by_contact, friendly_hits, enemy_contacts);
  std::printf("  damage taken from hunters %d, drifters %d, gunners %d, boss %d, exploded shooters %d\n",
              damage_from[2], damage_from[3], damage_from[7], damage_from[5], damage_from[4] + damage_from[0]);
  // A time out counts as a failure just like the player's death.
  return won ? 0 : 1;
}
