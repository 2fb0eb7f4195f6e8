/*
 * Connects the game's state to the replay module. replay_state_check writes the state as
 * name=value words with one space between them, and plat::replay gets it as a callback for
 * recording and for playback. Before a playback starts, the file is loaded, the words of its
 * checks are tested against kCheckWords, and its version and data files are verified. The writer
 * and that table must change together: a word added, moved or reformatted in just one of them
 * makes sound recordings count as damaged.
 */
#include "app/replay_state.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/command_line.h"
#include "base/frame_state.h"
#include "d3d/szene.h"
#include "input/key_flags.h"
#include "math/rand.h"
#include "platform/replay/replay.h"
#include "render/umgebung.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "sound/dsound.h"
#include "world/level.h"
#include "world/objekte.h"
#include "world/spieler.h"

namespace {

// The records are hashed word for word, so they must hold no padding.
static_assert(sizeof(Objekt) == 8 * 4 + 2 * sizeof(D3DVECTOR) + 4);
static_assert(sizeof(Laserschuss) == 4 * 4 + 2 * sizeof(D3DVECTOR));
static_assert(sizeof(Partikel) == 4 * 4 + 3 * sizeof(D3DVECTOR));
static_assert(sizeof(Quad_Vertex) % 4 == 0);

// FNV-1a over 32-bit words: every record is made of them.
struct Hash {
    // An empty set keeps this start value, which prints as 811c9dc5.
    uint32_t value = 2166136261u;
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // Whole words only: a tail shorter than four bytes would be left out, hence the size
        // assertions above.
        for (size_t i = 0; i + 4 <= size; i += 4) {
            uint32_t word;
            // memcpy reads the word without asking for alignment or breaking the aliasing rules.
            std::memcpy(&word, bytes + i, 4);
            value = (value ^ word) * 16777619u;
        }
    }
};

void word(std::string* words, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends one formatted word, with a space in front unless it is the first. The text must fit in
// 95 characters; vsnprintf cuts the rest.
void word(std::string* words, const char* format, ...) {
    char buffer[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (!words->empty()) words->push_back(' ');
    words->append(buffer);
}

}  // namespace

const char* replay_game_version() { return game_version(); }

std::vector<std::string> replay_data_files() {
    std::vector<std::string> files;
    char name[32];
    for (int level = 1; level <= 3; ++level) {
        std::snprintf(name, sizeof name, "level%d.txt", level);
        files.emplace_back(name);
    }
    for (int slot = 0; slot < kGeraeuschAnzahl; ++slot) {
        std::snprintf(name, sizeof name, "sound%d.wav", slot);
        files.emplace_back(name);
    }
    for (int i = 0; Texturdatei_Name(i) != nullptr; ++i) files.emplace_back(Texturdatei_Name(i));
    return files;
}

void replay_state_check(std::string* words) {
    word(words, "quit=%d", quit_flag);
    // Nine significant digits tell any two finite float values apart, so even a difference in the
    // last bit shows up.
    word(words, "speed=%.9g", double(speed_factor));
    word(words, "framerate=%d", framerate);
    word(words, "last_tick=%" PRIu32, last_tick);
    char flags[kKeyFlagAnzahl + 1];
    // One character per flag keeps the length fixed, which Form::Keys relies on; a value other
    // than 0 and 1 becomes x.
    for (int i = 0; i < kKeyFlagAnzahl; ++i)
        flags[i] = key_flags[i] == 0 ? '0' : key_flags[i] == 1 ? '1' : 'x';
    flags[kKeyFlagAnzahl] = '\0';
    word(words, "keys=%s", flags);
    word(words, "level=%d", level_nr);
    word(words, "boss=%d", boss_slot);
    word(words, "raketen=%d", raketen);
    word(words, "weapon=%d", weapon_mode);
    word(words, "rand=%08" PRIx32, rng::state());
    word(words, "sounds=%d,%d,%d", sound_starts[kGeraeuschLaser], sound_starts[kGeraeuschExplosion],
         sound_starts[kGeraeuschRakete]);

    Hash shots;
    // The shots are hashed in list order, so the same shots in another order give another
    // checksum. The node stays out of it, since its next pointer can differ from run to run.
    for (const Schuss_Knoten* node = shot_list; node != nullptr; node = node->next)
        shots.add(node->schuss, sizeof(Laserschuss));
    word(words, "shots=%d:%08" PRIx32, shot_count, shots.value);
    Hash particles;
    int live = 0;
    for (int slot = 0; slot < kPartikelAnzahl; ++slot) {
        // What an inactive slot still holds does not count.
        if (Partikelfeld[slot].active == 0) continue;
        ++live;
        // With the slot number in the hash, the same particle in another slot gives another
        // checksum.
        particles.add(&slot, sizeof slot);
        particles.add(&Partikelfeld[slot], sizeof(Partikel));
    }
    word(words, "particles=%d:%08" PRIx32, live, particles.value);
    Hash stars;
    stars.add(Sterne, sizeof Sterne);
    word(words, "stars=%08" PRIx32, stars.value);
    for (int slot = 0; slot < kObjektAnzahl; ++slot) {
        const Objekt& o = Objekte[slot];
        // Free slots get no word, so the number of words varies; the rising slot order is what
        // damaged_word tests.
        if (o.kind == kind_free) continue;
        Hash hash;
        hash.add(&o, sizeof o);
        word(words, "o%d=%d:%08" PRIx32, slot, o.kind, hash.value);
    }
}

namespace {

// The forms of a check word's value.
enum class Form : uint8_t { Int, Real, Keys, Hash, Three, CountHash };

struct CheckWord {
    const char* name;
    Form form;
};

// The words replay_state_check writes, in its order; the object slots follow.
const CheckWord kCheckWords[] = {
    {"quit", Form::Int},
    {"speed", Form::Real},
    {"framerate", Form::Int},
    {"last_tick", Form::Int},
    {"keys", Form::Keys},
    {"level", Form::Int},
    {"boss", Form::Int},
    {"raketen", Form::Int},
    {"weapon", Form::Int},
    {"rand", Form::Hash},
    {"sounds", Form::Three},
    {"shots", Form::CountHash},
    {"particles", Form::CountHash},
    {"stars", Form::Hash},
};

// True when the entire text is one integer in range of long long. "-3" passes; "+3", "12x" and an
// empty text fail.
bool whole_int(std::string_view text) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// A number as from_chars reads one. The browser build's C++ library has no
// from_chars for floating point, so strtod reads a copy, once the forms that
// from_chars refuses and strtod takes are refused here: white space or '+' in
// front, hexadecimal. The recorder writes at most 17 characters ("%.9g").
bool whole_real(std::string_view text) {
    char copy[32];
    if (text.empty() || text.size() >= sizeof copy || text[0] == '+' ||
        text.find_first_of(" \t\n\v\f\rxX") != std::string_view::npos)
        return false;
    // strtod needs a terminated string, which a view into the check's words is not.
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    // Out of a double's range, from_chars says so too.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(copy, &end);
    // ERANGE alone does not refuse a number, because strtod may also set it for a tiny result that
    // is still usable. 1e400 becomes infinity and 1e-400 becomes 0, and both are refused.
    return end == copy + text.size() && !(errno == ERANGE && (value == 0 || std::isinf(value)));
}

// Matches what "%08" PRIx32 writes: exactly eight digits, lower case.
bool hash_of(std::string_view text) {
    return text.size() == 8 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool value_ok(std::string_view value, Form form) {
    switch (form) {
        case Form::Int: return whole_int(value);
        case Form::Real: return whole_real(value);
        case Form::Keys:
            return value.size() == size_t(kKeyFlagAnzahl) &&
                   value.find_first_not_of("01x") == std::string_view::npos;
        case Form::Hash: return hash_of(value);
        case Form::Three: {
            // "3,0,12" has a = 1 and b = 3, which gives "3", "0" and "12". Without a comma a + 1
            // wraps to 0, but the npos tests come before any substr. A fourth number leaves a
            // comma in the last part, which whole_int refuses.
            const size_t a = value.find(','), b = value.find(',', a + 1);
            return a != std::string_view::npos && b != std::string_view::npos &&
                   whole_int(value.substr(0, a)) && whole_int(value.substr(a + 1, b - a - 1)) &&
                   whole_int(value.substr(b + 1));
        }
        case Form::CountHash: {
            // "5:811c9dc5" splits into the count 5 and the eight digits. A second colon would land
            // in the checksum part and fail there.
            const size_t colon = value.find(':');
            return colon != std::string_view::npos && whole_int(value.substr(0, colon)) &&
                   hash_of(value.substr(colon + 1));
        }
    }
    return false;
}

// The first word of a check that replay_state_check could not have written,
// or an empty view.
std::string_view damaged_word(std::string_view words) {
    // Counts the fixed words matched so far; once it reaches the table's end, only object words
    // may follow.
    size_t index = 0;
    int last_slot = -1;
    size_t start = 0;
    // With <= rather than <, an empty text or a trailing space still yields one last empty word,
    // which is then reported.
    while (start <= words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string_view::npos) end = words.size();
        const std::string_view word = words.substr(start, end - start);
        start = end + 1;
        const size_t eq = word.find('=');
        // An empty view would mean an intact check, so an empty word is reported by a placeholder.
        // Other results point into words and live no longer than it does.
        if (eq == std::string_view::npos) return word.empty() ? "(nothing)" : word;
        const std::string_view name = word.substr(0, eq), value = word.substr(eq + 1);
        if (index < std::size(kCheckWords)) {
            if (name != kCheckWords[index].name || !value_ok(value, kCheckWords[index].form))
                return word;
            ++index;
            continue;
        }
        if (name.size() < 2 || name[0] != 'o' || !whole_int(name.substr(1)) ||
            !value_ok(value, Form::CountHash))
            return word;
        // A number too large for an int leaves slot at -1, which the test below refuses just as it
        // refuses "o-1".
        int slot = -1;
        std::from_chars(name.data() + 1, name.data() + name.size(), slot);
        // Slots must rise strictly, so a repeated slot is refused as well as one out of order.
        if (slot <= last_slot || slot >= kObjektAnzahl) return word;
        last_slot = slot;
    }
    // The text ended before all the fixed words had come.
    if (index < std::size(kCheckWords)) return "(nothing)";
    return {};
}

}  // namespace

bool replay_checks_valid(const plat::replay::Replay& replay, std::string* error) {
    for (const plat::replay::Check& check : replay.checks) {
        const std::string_view word = damaged_word(check.words);
        if (word.empty()) continue;
        *error = "the check of frame " + std::to_string(check.frame) + " is damaged at " +
                 plat::replay::quoted(word);
        return false;
    }
    return true;
}

bool replay_record(const char* path, std::string* error) {
    return plat::replay::record(path, replay_game_version(), replay_state_check, error);
}

bool replay_record_from_environment(std::string* error) {
    const char* path = std::getenv("STERNHATZ_RECORD");
    // An empty variable counts as unset, and having nothing to record is a success.
    if (path == nullptr || path[0] == '\0') return true;
    return replay_record(path, error);
}

void replay_abandon(const char* why) { plat::replay::abandon(why); }

bool replay_play_from_environment(std::string* error) {
    const char* path = std::getenv("STERNHATZ_REPLAY");
    if (path == nullptr || path[0] == '\0') return true;
    const char* record = std::getenv("STERNHATZ_RECORD");
    // Covers the two variables only; start_replay in main refuses --record during a playback.
    if (record != nullptr && record[0] != '\0') {
        *error = "STERNHATZ_REPLAY and STERNHATZ_RECORD do not go together";
        return false;
    }
    plat::replay::Replay replay;
    if (!plat::replay::load(path, &replay, error)) return false;
    // The forms are tested first, so a damaged check is reported before any version or data file
    // mismatch. Either message gets the path in front.
    if (!replay_checks_valid(replay, error) ||
        !plat::replay::verify(replay, replay_game_version(), replay_data_files(), error)) {
        *error = std::string(path) + ": " + *error;
        return false;
    }
    // The replay is moved from here and must not be used afterwards.
    plat::replay::play(std::move(replay), replay_state_check);
    return true;
}

// main passes WinMain's result, so the game is over before finish() runs.
int replay_end(int result) {
    const plat::replay::Outcome outcome = plat::replay::finish();
    // A cut-short replay is reported even when its outcome is ok and the game's status is returned
    // unchanged.
    if (outcome.cut_short) std::fprintf(stderr, "replay %s\n", outcome.message.c_str());
    if (outcome.ok) return result;
    if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
    // A failure of the game keeps its own status; a 0 becomes 1.
    return result != 0 ? result : 1;
}
