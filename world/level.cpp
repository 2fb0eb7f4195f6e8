#include "world/level.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "input/key_flags.h"
#include "platform/file/file.h"
#include "sim/schuesse.h"
#include "world/objekte.h"
#include "world/spieler.h"

int level_nr = -1;
char level_name[256] = "NULL";

namespace {

// A level of 50 records is a few kilobytes; the reader gives up after this
// many bytes so that a file of nothing but blanks cannot keep it busy.
constexpr int64_t kMaxLevelBytes = int64_t{1} << 20;

bool ist_leerraum(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool ist_ziffer(int c) { return c >= '0' && c <= '9'; }

// Token reader of the level format: numbers may be preceded by any white
// space, a comma must follow its number directly.
class Leser {
public:
    // Reads no more than limit bytes of file; cut: the file goes on past them.
    Leser(std::FILE* file, int64_t limit, bool cut)
        : file_(file), grenze_(limit), abgeschnitten_(cut) {}

    // The reader stands at its limit and the file goes on: what could not be
    // read was cut off there.
    bool an_der_grenze() const { return abgeschnitten_ && gelesen_ >= grenze_; }

    // Optional sign, then decimal digits. False when there is none or it does
    // not fit an int.
    bool ganzzahl(int& out) {
        text_.clear();
        leerraum_ueberspringen();
        vorzeichen();
        if (ziffern_lesen() == 0) return false;
        const char* first = text_.data() + (text_[0] == '+' ? 1 : 0);
        const char* last = text_.data() + text_.size();
        int value = 0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last) return false;
        out = value;
        return true;
    }

    // Optional sign, digits with an optional fraction, optional exponent.
    // False when malformed. A value beyond a float's range reads as the C
    // library reads it: infinite when too large, 0 (or a subnormal) when too
    // small.
    bool real(float& out) {
        text_.clear();
        leerraum_ueberspringen();
        vorzeichen();
        int64_t ziffern = ziffern_lesen();
        if (naechstes() == '.') {
            anhaengen();
            ziffern += ziffern_lesen();
        }
        if (ziffern == 0) return false;
        if (naechstes() == 'e' || naechstes() == 'E') {
            anhaengen();
            if (naechstes() == '+' || naechstes() == '-') anhaengen();
            if (ziffern_lesen() == 0) return false;
        }
        // The text is checked above, so strtof reads all of it and rounds as
        // from_chars would (its ERANGE for a value out of range does not
        // matter: the value is the one wanted).
        char* end = nullptr;
        const float value = std::strtof(text_.c_str(), &end);
        if (end != text_.c_str() + text_.size()) return false;
        out = value;
        return true;
    }

    // A comma right here, without white space before it.
    bool komma() {
        if (naechstes() != ',') return false;
        weiter();
        return true;
    }

private:
    int naechstes() {
        if (!geladen_) {
            geladen_ = true;
            zeichen_ = EOF;
            if (gelesen_ < grenze_) {
                zeichen_ = std::getc(file_);
                if (zeichen_ != EOF) ++gelesen_;
            }
        }
        return zeichen_;
    }
    void weiter() { geladen_ = false; }

    void leerraum_ueberspringen() {
        while (ist_leerraum(naechstes())) weiter();
    }
    // Takes the next character into the number, however long it grows: the
    // file's bound limits it.
    void anhaengen() {
        text_.push_back(static_cast<char>(naechstes()));
        weiter();
    }
    void vorzeichen() {
        if (naechstes() == '+' || naechstes() == '-') anhaengen();
    }
    int64_t ziffern_lesen() {
        int64_t n = 0;
        while (ist_ziffer(naechstes())) {
            anhaengen();
            ++n;
        }
        return n;
    }

    std::FILE* file_;
    int64_t grenze_;
    bool abgeschnitten_;
    int zeichen_ = EOF;
    bool geladen_ = false;
    int64_t gelesen_ = 0;
    std::string text_;  // the number being read
};

// Three values joined by commas.
bool drei_reals(Leser& leser, float& a, float& b, float& c) {
    return leser.real(a) && leser.komma() && leser.real(b) && leser.komma() && leser.real(c);
}

// A file cut off at the reader's limit says so instead of naming the item
// the cut fell into.
bool zu_gross(const Leser& leser, const char* file_name) {
    if (!leser.an_der_grenze()) return false;
    log_printf("Level %s: Datei groesser als 1 MB, der Rest wird nicht gelesen \n", file_name);
    return true;
}
void unlesbar_kopf(const Leser& leser, const char* file_name, const char* was) {
    if (zu_gross(leser, file_name)) return;
    log_printf("Level %s: Kopfzeile unlesbar (%s) \n", file_name, was);
}
void unlesbar_objekt(const Leser& leser, const char* file_name, int nummer, const char* was) {
    if (zu_gross(leser, file_name)) return;
    log_printf("Level %s: Objekt %d unlesbar (%s) \n", file_name, nummer, was);
}

// An infinite position or speed (a real too large for a float) would carry
// infinities and then NaNs into movement, contact and drawing: such a record
// is left out, and the ones after it are read on. False for such a record.
bool endlich(const char* file_name, int nummer, const Objekt& o) {
    const char* was = nullptr;
    if (!std::isfinite(o.pos.x) || !std::isfinite(o.pos.y) || !std::isfinite(o.pos.z))
        was = "Position";
    else if (!std::isfinite(o.speed))
        was = "Geschwindigkeit";
    if (was == nullptr) return true;
    log_printf("Level %s: Objekt %d verworfen (%s unendlich) \n", file_name, nummer, was);
    return false;
}

// Reads the header and the records and places the objects. Stops at the
// first item that cannot be read and logs which one; what was placed before
// stays placed. A record with an infinite value is left out, with a line.
void Level_lesen(Leser& leser, const char* file_name) {
    int anzahl = 0;
    int wert = 0;
    if (!leser.ganzzahl(anzahl)) return unlesbar_kopf(leser, file_name, "Anzahl");
    if (!leser.komma() || !leser.ganzzahl(wert)) return unlesbar_kopf(leser, file_name, "Raketen");
    raketen = wert;
    if (!leser.komma() || !leser.ganzzahl(wert))
        return unlesbar_kopf(leser, file_name, "Waffenmodus");
    weapon_mode = wert;
    if (!leser.ganzzahl(wert)) return unlesbar_kopf(leser, file_name, "zweiter Wert");
    if (anzahl < 0) {
        log_printf("Level %s: Objektanzahl %d ungueltig \n", file_name, anzahl);
        return;
    }

    // Every record the count announces is read: one of kind 0 leaves its
    // slot free for the next, so more than 50 records can still fit. What
    // finds the table full is dropped; the file's bound ends a count larger
    // than the records present.
    for (int i = 0; i < anzahl; ++i) {
        const int nummer = i + 1;
        Objekt o{};
        if (!leser.ganzzahl(o.kind)) return unlesbar_objekt(leser, file_name, nummer, "Art");
        if (!drei_reals(leser, o.pos.x, o.pos.y, o.pos.z))
            return unlesbar_objekt(leser, file_name, nummer, "Position");
        if (!leser.ganzzahl(o.health))
            return unlesbar_objekt(leser, file_name, nummer, "Gesundheit");
        if (!leser.real(o.speed))
            return unlesbar_objekt(leser, file_name, nummer, "Geschwindigkeit");
        if (!endlich(file_name, nummer, o)) continue;
        o.size_x = 1.0f;
        o.size_z = 1.0f;
        o.timer = 0;
        o.vel = {0, 0, 0};
        Objekt_erstellen(o);
    }
}

}  // namespace

namespace {
// The level file that could not be read last time, already named in the log.
char nicht_lesbar[256] = "";
}  // namespace

int Level_laden(const char* file_name) {
    if (file_name == nullptr) return 0;
    // Only a regular file counts: a folder, a pipe or a device of that name
    // cannot be opened as a level.
    int64_t groesse = 0;
    std::FILE* file = plat::file_open_read(file_name, &groesse);
    if (file == nullptr) {
        // The game plays on with what it has, but the log says why no level
        // came: once, not in every frame that the level-1 key is held.
        if (std::strcmp(nicht_lesbar, file_name) != 0) {
            const char* grund = std::strerror(errno);
            log_printf("Level %s: Datei nicht lesbar (%s) \n", file_name, grund);
            std::fprintf(stderr, "%s: cannot be read: %s; the level does not start\n", file_name,
                         grund);
            std::snprintf(nicht_lesbar, sizeof nicht_lesbar, "%s", file_name);
        }
        return 0;
    }
    nicht_lesbar[0] = '\0';

    for (Objekt& o : Objekte) o.kind = kind_free;
    while (shot_list != nullptr) {
        Liste_entfernen(&shot_list, 0);
        --shot_count;
    }

    // A byte-order mark at the start (Windows' Notepad writes one) is skipped.
    int64_t anfang = 0;
    unsigned char marke[3] = {};
    if (std::fread(marke, 1, 3, file) == 3 && marke[0] == 0xEF && marke[1] == 0xBB &&
        marke[2] == 0xBF)
        anfang = 3;
    else
        std::rewind(file);
    Leser leser(file, (groesse < kMaxLevelBytes ? groesse : kMaxLevelBytes) - anfang,
                groesse > kMaxLevelBytes);
    Level_lesen(leser, file_name);

    std::fclose(file);
    log_printf("Level geladen\n");
    std::snprintf(level_name, sizeof level_name, "%s", file_name);
    return 1;
}

void Level1_Taste() {
    if (key_flags[kTasteLevel1] != 0 && std::strcmp(level_name, "level1.txt") != 0) {
        Level_laden("level1.txt");
        level_nr = 1;
    }
}

void Level_wechseln() {
    if (boss_slot == -1 || level_nr >= 3) return;
    if (boss_slot < 0 || boss_slot >= kObjektAnzahl) return;
    if (Objekte[boss_slot].kind != kind_free) return;
    boss_slot = -1;
    ++level_nr;
    char name[32];
    std::snprintf(name, sizeof name, "level%d.txt", level_nr);
    log_printf("lade Level %d\n", level_nr);
    Level_laden(name);
}

void Level_zuruecksetzen() {
    nicht_lesbar[0] = '\0';
    level_nr = -1;
    std::strcpy(level_name, "NULL");
    boss_slot = -1;
}
