// autopilot_game: the levelsim autopilot flown with the game's own code
// (Level_laden, the movement and fire keys, Objekt_steuern, Objekt_bewegen,
// Schuesse_bewegen) instead of levelsim's copy of the rules. A design aid
// and a starting point for the autopilot test; not part of the build.
//
//   cmake --build build --target sternhatz_game platform_headless
//   g++ -std=c++20 -O2 -I. -o /tmp/autopilot tools/assetgen/levelsim/autopilot_game.cpp
//       build/libsternhatz_game.a build/libplatform_headless.a $(pkg-config --libs sdl2)
//   (one command line)
//   /tmp/autopilot data/level1.txt [-stay]
//
// The autopilot: steer under the nearest enemy wholly above the player
// (never sideways into an enemy at the player's height), fire lasers all
// the time, only rockets while the boss is the target; with no target go
// back to the middle (-stay: stay where it is). Exit status 0 when the boss
// goes down.
#include <cmath>
#include <cstdio>
#include <cstring>
#include "app/frame_state.h"
#include "app/log.h"
#include "input/key_flags.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "sim/verhalten.h"
#include "world/level.h"
#include "world/objekte.h"
#include "world/spieler.h"

int main(int argc, char** argv) {
  bool stay = argc > 2 && !std::strcmp(argv[2], "-stay");
  log_file = nullptr;
  speed_factor = 1.0f;
  Objekte_initialisieren();
  Level_zuruecksetzen();
  Spieler_zuruecksetzen();
  if (!Level_laden(argv[1])) { std::printf("cannot load\n"); return 2; }
  int start = Objekte[0].health, min_h = start, at_boss = -1, frame;
  bool won = false, died = false;
  for (frame = 0; frame < 50 * 300; ++frame) {
    Objekt& p = Objekte[0];
    for (int i = 0; i < kKeyFlagAnzahl; ++i) key_flags[i] = 0;
    int target = -1; float best = 1e9f;
    float pcx = p.pos.x + p.size_x / 2, pcz = p.pos.z + p.size_z / 2;
    for (int i = 1; i < 50; ++i) {
      Objekt& o = Objekte[i];
      if (!(o.kind == 2 || o.kind == 3 || o.kind == 5 || o.kind == 7)) continue;
      if (o.pos.z + o.size_z < -10.6f || o.pos.z + o.size_z > p.pos.z) continue;
      float dx = o.pos.x + o.size_x / 2 - pcx, dz = o.pos.z + o.size_z / 2 - pcz;
      float d = std::sqrt(dx * dx + dz * dz);
      if (d < best) best = d, target = i;
    }
    bool left = false, right = false, laser = true, rocket = false;
    if (target >= 0) {
      Objekt& t = Objekte[target];
      float tx = t.pos.x + t.size_x / 2;
      if (pcx < tx - 0.05f) right = true;
      if (pcx > tx + 0.05f) left = true;
      if (t.kind == 5 && raketen > 0) laser = false, rocket = true;
      if (t.kind == 5 && at_boss < 0) at_boss = p.health;
    } else if (!stay) {
      if (pcx < -0.05f) right = true;
      if (pcx > 0.05f) left = true;
    }
    if (left || right) {
      float nx = p.pos.x + (right ? 0.1f : -0.1f);
      for (int i = 1; i < 50; ++i) {
        Objekt& o = Objekte[i];
        if (!(o.kind == 2 || o.kind == 3 || o.kind == 5 || o.kind == 7)) continue;
        if (o.pos.x < nx + p.size_x + 0.05f && o.pos.x + o.size_x > nx - 0.05f && o.pos.z < p.pos.z + p.size_z + 0.3f &&
            o.pos.z + o.size_z > p.pos.z - 0.3f)
          left = right = false;
      }
    }
    key_flags[0] = laser; key_flags[1] = rocket; key_flags[6] = right; key_flags[7] = left;
    Bewegungstasten();
    Feuertasten();
    if (boss_slot != -1 && Objekte[boss_slot].kind == 0) { won = true; break; }
    for (int i = 0; i < 50; ++i) {
      if (Objekte[i].kind == 0) continue;
      Objekt_steuern(i);
      Objekt_bewegen(i);
      Objekte[i].out_of_field = Objekt_ausserhalb(i);
      if (Objekte[i].timer < 100) ++Objekte[i].timer;
    }
    Partikel_bewegen();
    Schuesse_bewegen();
    if (Objekte[0].kind == 1 && Objekte[0].health < min_h) min_h = Objekte[0].health;
    if (Objekte[0].kind != 1) { died = true; break; }
  }
  std::printf("%s%s: %s after %.1f s; health %d -> %d at the boss -> %d (min %d); rockets left %d\n", argv[1],
              stay ? " (stay)" : "", won ? "BOSS DOWN" : died ? "PLAYER DIED" : "TIME OUT", frame / 50.0, start, at_boss,
              Objekte[0].kind == 1 ? Objekte[0].health : 0, min_h, raketen);
  return won ? 0 : 1;
}
