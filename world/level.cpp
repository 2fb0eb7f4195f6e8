#include "world/level.h"

#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "input/key_flags.h"
#include "sim/schuesse.h"
#include "world/objekte.h"
#include "world/spieler.h"

int level_nr = -1;
char level_name[256] = "NULL";
int boss_slot = -1;

namespace {

// A level of 50 records is a few kilobytes; the reader gives up after this
// many bytes so that a file of nothing but blanks cannot keep it busy.
constexpr long kMaxLevelBytes = 1L << 20;
// Longest number the reader accepts, sign and exponent included.
constexpr int kMaxNumberLength = 63;

bool ist_leerraum(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool ist_ziffer(int c) { return c >= '0' && c <= '9'; }

// Token reader of the level format: numbers may be preceded by any white
// space, a comma must follow its number directly.
class Leser {
public:
    explicit Leser(std::FILE* file) : file_(file) {}

    // Optional sign, then decimal digits. False when there is none or it does
    // not fit an int.
    bool ganzzahl(int& out) {
        char text[kMaxNumberLength + 1];
        int len = 0;
        leerraum_ueberspringen();
        vorzeichen(text, len);
        const int ziffern = ziffern_lesen(text, len);
        if (ziffern == 0 || len > kMaxNumberLength) return false;
        text[len] = '\0';
        const char* first = text[0] == '+' ? text + 1 : text;
        int value = 0;
        const auto [end, ec] = std::from_chars(first, text + len, value);
        if (ec != std::errc() || end != text + len) return false;
        out = value;
        return true;
    }

    // Optional sign, digits with an optional fraction, optional exponent.
    // False when malformed or outside the range of a float.
    bool real(float& out) {
        char text[kMaxNumberLength + 1];
        int len = 0;
        leerraum_ueberspringen();
        vorzeichen(text, len);
        int ziffern = ziffern_lesen(text, len);
        if (naechstes() == '.') {
            anhaengen(text, len);
            ziffern += ziffern_lesen(text, len);
        }
        if (ziffern == 0) return false;
        if (naechstes() == 'e' || naechstes() == 'E') {
            anhaengen(text, len);
            if (naechstes() == '+' || naechstes() == '-') anhaengen(text, len);
            if (ziffern_lesen(text, len) == 0) return false;
        }
        if (len > kMaxNumberLength) return false;
        text[len] = '\0';
        // The text is checked above, so strtof reads all of it and rounds as
        // from_chars would. It says ERANGE for a value outside a float (then
        // infinite or zero) and also for a tiny one it keeps as a subnormal.
        errno = 0;
        char* end = nullptr;
        const float value = std::strtof(text, &end);
        if (end != text + len || (errno == ERANGE && (value == 0.0f || std::isinf(value))))
            return false;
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
            if (gelesen_ < kMaxLevelBytes) {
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
    // Takes the next character into the number; characters beyond the
    // longest number are still consumed, the number is then refused.
    void anhaengen(char* text, int& len) {
        if (len < kMaxNumberLength) text[len] = static_cast<char>(naechstes());
        ++len;
        weiter();
    }
    void vorzeichen(char* text, int& len) {
        if (naechstes() == '+' || naechstes() == '-') anhaengen(text, len);
    }
    int ziffern_lesen(char* text, int& len) {
        int n = 0;
        while (ist_ziffer(naechstes())) {
            anhaengen(text, len);
            ++n;
        }
        return n;
    }

    std::FILE* file_;
    int zeichen_ = EOF;
    bool geladen_ = false;
    long gelesen_ = 0;
};

// Three values joined by commas.
bool drei_reals(Leser& leser, float& a, float& b, float& c) {
    return leser.real(a) && leser.komma() && leser.real(b) && leser.komma() && leser.real(c);
}

void unlesbar_kopf(const char* file_name, const char* was) {
    log_printf("Level %s: Kopfzeile unlesbar (%s) \n", file_name, was);
}
void unlesbar_objekt(const char* file_name, int nummer, const char* was) {
    log_printf("Level %s: Objekt %d unlesbar (%s) \n", file_name, nummer, was);
}

// Reads the header and the records and places the objects. Stops at the
// first item that cannot be read and logs which one; what was placed before
// stays placed.
void Level_lesen(Leser& leser, const char* file_name) {
    int anzahl = 0;
    int wert = 0;
    if (!leser.ganzzahl(anzahl)) return unlesbar_kopf(file_name, "Anzahl");
    if (!leser.komma() || !leser.ganzzahl(wert)) return unlesbar_kopf(file_name, "Raketen");
    raketen = wert;
    if (!leser.komma() || !leser.ganzzahl(wert)) return unlesbar_kopf(file_name, "Waffenmodus");
    weapon_mode = wert;
    if (!leser.ganzzahl(wert)) return unlesbar_kopf(file_name, "zweiter Wert");
    if (anzahl < 0) {
        log_printf("Level %s: Objektanzahl %d ungueltig \n", file_name, anzahl);
        return;
    }

    // The loader empties the table first, so the first 50 records fill it;
    // any further record could only be dropped and is not read at all.
    const int zu_lesen = anzahl < kObjektAnzahl ? anzahl : kObjektAnzahl;
    for (int i = 0; i < zu_lesen; ++i) {
        const int nummer = i + 1;
        Objekt o{};
        if (!leser.ganzzahl(o.kind)) return unlesbar_objekt(file_name, nummer, "Art");
        if (!drei_reals(leser, o.pos.x, o.pos.y, o.pos.z))
            return unlesbar_objekt(file_name, nummer, "Position");
        if (!leser.ganzzahl(o.health)) return unlesbar_objekt(file_name, nummer, "Gesundheit");
        if (!leser.real(o.speed)) return unlesbar_objekt(file_name, nummer, "Geschwindigkeit");
        o.size_x = 1.0f;
        o.size_z = 1.0f;
        o.timer = 0;
        o.vel = {0, 0, 0};
        Objekt_erstellen(o);
    }
}

}  // namespace

int Level_laden(const char* file_name) {
    if (file_name == nullptr) return 0;
    // Only a regular file counts: a folder, a pipe or a device of that name
    // cannot be opened as a level.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_name, ec)) return 0;
    std::FILE* file = std::fopen(file_name, "r");
    if (file == nullptr) return 0;

    for (Objekt& o : Objekte) o.kind = kind_free;
    while (shot_list != nullptr) {
        Liste_entfernen(&shot_list, 0);
        --shot_count;
    }

    Leser leser(file);
    Level_lesen(leser, file_name);

    std::fclose(file);
    log_printf("Level geladen\n");
    std::snprintf(level_name, sizeof level_name, "%s", file_name);
    return 1;
}

void Level1_Taste() {
    if (key_flags[17] != 0 && std::strcmp(level_name, "level1.txt") != 0) {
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
    level_nr = -1;
    std::strcpy(level_name, "NULL");
    boss_slot = -1;
}
