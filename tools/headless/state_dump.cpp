/*
 * Prints the game's global state as labelled text lines: single values first, then the object
 * slots in use, the shots in list order and the active particles. It changes none of the game's
 * variables itself, and the fixed order lets two dumps be compared line by line.
 */
#include "tools/headless/state_dump.h"

#include "base/frame_state.h"
#include "input/key_flags.h"
#include "platform/replay/replay.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "sound/dsound.h"
#include "world/level.h"
#include "world/objekte.h"
#include "world/spieler.h"

void write_state(std::FILE* out, uint32_t frame) {
    std::fprintf(out, "frame %u\n", frame);
    std::fprintf(out, "tick %u\n", plat::replay::clock_peek());
    std::fprintf(out, "quit_flag %d\n", quit_flag);
    // %f keeps six decimals, so a difference of 0.0000001 can vanish in the text.
    std::fprintf(out, "speed_factor %f\n", speed_factor);
    std::fprintf(out, "framerate %d\n", framerate);
    std::fprintf(out, "key_flags");
    // The flags carry no names; a key is known by its place in the row.
    for (int32_t flag : key_flags) std::fprintf(out, " %d", flag);
    std::fprintf(out, "\n");
    std::fprintf(out, "level_nr %d\n", level_nr);
    std::fprintf(out, "level_name %s\n", level_name);
    std::fprintf(out, "boss_slot %d\n", boss_slot);
    std::fprintf(out, "raketen %d\n", raketen);
    std::fprintf(out, "weapon_mode %d\n", weapon_mode);
    std::fprintf(out, "shot_count %d\n", shot_count);
    // Counted with the same test as the last loop, so the total matches the number of particle
    // lines.
    int particles = 0;
    for (const Partikel& p : Partikelfeld) particles += p.active == 1 ? 1 : 0;
    std::fprintf(out, "particles %d\n", particles);
    std::fprintf(out, "sounds %d %d %d\n", sound_starts[kGeraeuschLaser],
                 sound_starts[kGeraeuschExplosion], sound_starts[kGeraeuschRakete]);
    for (int slot = 0; slot < kObjektAnzahl; ++slot) {
        const Objekt& o = Objekte[slot];
        // Free slots are left out but the numbering is not closed up: with slots 0 and 3 in use,
        // the lines say object 0 and object 3.
        if (o.kind == kind_free) continue;
        std::fprintf(out,
                     "object %d kind %d pos %f %f %f size %f %f health %d timer %d tex %d %d "
                     "speed %f out %d\n",
                     slot, o.kind, o.pos.x, o.pos.y, o.pos.z, o.size_x, o.size_z, o.health, o.timer,
                     o.tex_row, o.tex_col, o.speed, o.out_of_field);
    }
    // The index is the place in the list, not a lasting identity: once an earlier shot is removed,
    // the later ones move up by one.
    int index = 0;
    for (const Schuss_Knoten* node = shot_list; node != nullptr; node = node->next, ++index) {
        const Laserschuss& s = *node->schuss;
        std::fprintf(out, "shot %d kind %d damage %d age %d owner %d pos %f %f %f dir %f %f %f\n",
                     index, s.kind, s.damage, s.age, s.owner, s.pos.x, s.pos.y, s.pos.z, s.dir.x,
                     s.dir.y, s.dir.z);
    }
    for (int slot = 0; slot < kPartikelAnzahl; ++slot) {
        const Partikel& p = Partikelfeld[slot];
        if (p.active != 1) continue;
        std::fprintf(out, "particle %d age %f lifetime %d fade %f pos %f %f %f vel %f %f %f\n",
                     slot, p.age, p.lifetime, p.fade, p.pos.x, p.pos.y, p.pos.z, p.vel.x, p.vel.y,
                     p.vel.z);
    }
}
