/*
 * Turns a text script into a list of held-input snapshots and replays them by frame number. parse
 * checks the text line by line and builds one Entry per line that has tokens; load reads a file
 * into memory and hands it to parse. apply then finds the entry in force for a frame and unpacks
 * it into the single HeldInput object that held_input returns, which is the state shared with
 * whoever reads the input. Entries must stay sorted by frame, because apply finds them by binary
 * search. A script has to be parsed before its hook runs, or the hook just releases everything.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file/file.h"
#include "platform/input/keys.h"

namespace inp {

namespace {

// Scripts are short lists of changes; anything this big is not one.
constexpr long kMaxScriptBytes = 8L * 1024 * 1024;

// Carriage return counts as blank, so a file with CRLF line ends parses the same. Newline is left
// out because parse has already split on it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A token for an error message: printable, and not endless.
std::string shown(std::string_view token) {
    std::string out;
    // substr clamps the length, so a shorter token is fine. The test is per byte: a two-byte UTF-8
    // character shows as two question marks.
    for (char c : token.substr(0, 40)) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7F) ? c : '?';
    }
    if (token.size() > 40) out += "...";
    return out;
}

bool parse_frame(std::string_view text, uint32_t* out) {
    // Ten digits are enough for UINT32_MAX (4294967295) and can't overflow the 64-bit sum, so one
    // range check after the loop is sufficient. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

bool parse_axis(std::string_view text, int32_t* out) {
    bool negative = false;
    // One sign is taken off here; a second one, as in "+-5", then fails the digit test below.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Four digits hold the limit of 1000 and keep the sum small. "0999" passes, "00999" does not.
    if (text.empty() || text.size() > 4) return false;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 1000) return false;
    *out = negative ? -value : value;
    return true;
}

// Only token is folded to upper case, so name must already be given in upper case.
bool same_upper(std::string_view token, std::string_view name) {
    if (token.size() != name.size()) return false;
    for (size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        const char u = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        if (u != name[i]) return false;
    }
    return true;
}

}  // namespace

// One object for the whole process, created on the first call. Callers get a reference to it, so
// what apply writes is seen by each holder of that reference.
HeldInput& held_input() {
    static HeldInput held;
    return held;
}

bool InputScript::parse(std::string_view text, std::string_view source, std::string* error) {
    entries_.clear();
    // Lines collect in a local list and reach entries_ only after the last one has passed, so a
    // failure halfway leaves the script empty rather than half loaded.
    std::vector<Entry> entries;
    char prefix_buf[64];
    // Returns false so that a caller can write "return fail(...)". The error pointer may be null,
    // and then the message is dropped.
    auto fail = [&](size_t line, const std::string& what) {
        if (error != nullptr) {
            std::snprintf(prefix_buf, sizeof prefix_buf, ":%zu: ", line);
            *error = std::string(source) + prefix_buf + what;
        }
        return false;
    };

    size_t line_no = 0;
    while (!text.empty()) {
        ++line_no;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; then end is npos, and the whole rest is the line and
        // is consumed, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        // Split into tokens; a token starting with # ends the line.
        std::vector<std::string_view> tokens;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && is_blank(line[i])) ++i;
            // A # counts only at the start of a token: "UP #jump" has a comment, while "UP#jump"
            // is one unknown name.
            if (i >= line.size() || line[i] == '#') break;
            const size_t start = i;
            while (i < line.size() && !is_blank(line[i])) ++i;
            tokens.push_back(line.substr(start, i - start));
        }
        if (tokens.empty()) continue;

        Entry entry{};
        if (!parse_frame(tokens[0], &entry.frame))
            return fail(line_no, "bad frame number \"" + shown(tokens[0]) + "\"");
        // Equal frames are refused as well, so the list is strictly increasing, as the search in
        // apply needs.
        if (!entries.empty() && entry.frame <= entries.back().frame)
            return fail(line_no, "frame " + std::to_string(entry.frame) +
                                     " does not come after frame " +
                                     std::to_string(entries.back().frame));

        bool have_x = false;
        bool have_y = false;
        for (size_t t = 1; t < tokens.size(); ++t) {
            const std::string_view token = tokens[t];
            const bool is_x = token.size() >= 6 && same_upper(token.substr(0, 6), "JOY_X=");
            const bool is_y = token.size() >= 6 && same_upper(token.substr(0, 6), "JOY_Y=");
            if (is_x || is_y) {
                bool& have = is_x ? have_x : have_y;
                // A second value for an axis would contradict the first, so it is an error. A
                // repeated key or button name just sets the same bit again.
                if (have)
                    return fail(line_no, std::string(is_x ? "JOY_X" : "JOY_Y") + " given twice");
                int32_t value = 0;
                if (!parse_axis(token.substr(6), &value))
                    return fail(line_no, "bad value in \"" + shown(token) +
                                             "\" (a whole number from -1000 to 1000)");
                (is_x ? entry.joy_x : entry.joy_y) = static_cast<int16_t>(value);
                have = true;
            } else if (same_upper(token, "MOUSE_LEFT")) {
                entry.mouse_left = true;
            } else if (same_upper(token, "MOUSE_RIGHT")) {
                entry.mouse_right = true;
            } else if (token.size() == 6 && same_upper(token.substr(0, 5), "JOY_B") &&
                       token[5] >= '0' && token[5] <= '3') {
                // JOY_B2 sets bit 2, the value 4, which apply reads back by shifting.
                entry.joy_buttons |= uint8_t(1u << (token[5] - '0'));
            } else if (const int code = key_code(token); code >= 0) {
                // Four 64-bit words cover 256 codes. Code 0xC8 is 200, so it lands in word 3 (200
                // / 64) at bit 8 (200 % 64).
                entry.keys[code / 64] |= uint64_t(1) << (code % 64);
            } else {
                return fail(line_no, "unknown input name \"" + shown(token) + "\"");
            }
        }
        // A line with a frame alone gets here with all fields zero, and that empty entry is what
        // releases everything.
        entries.push_back(entry);
    }
    entries_ = std::move(entries);
    return true;
}

bool InputScript::load(const char* path, std::string* error) {
    // Cleared here too, so a file that can't be opened or read also leaves no old script behind.
    entries_.clear();
    const std::string name = path != nullptr ? path : "";
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = name + ": " + what;
        return false;
    };
    // Only a regular file: opening a pipe would wait for a writer.
    std::FILE* file = path != nullptr ? plat::file_open_read_unwatched(path) : nullptr;
    if (file == nullptr)
        return fail("cannot open the input script: " +
                    plat::file_error_text(path != nullptr ? errno : EINVAL, false));
    std::string text;
    char buffer[65536];
    size_t got = 0;
    bool too_big = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Checked before appending, so text never grows past the limit; a file of exactly 8 MiB
        // still passes.
        if (text.size() + got > size_t(kMaxScriptBytes)) {
            too_big = true;
            break;
        }
        text.append(buffer, got);
    }
    // fread returns 0 both at the end and on an error. Only ferror tells them apart, and it must
    // be asked before the file is closed.
    const bool read_error = std::ferror(file) != 0;
    std::fclose(file);
    if (too_big) return fail("the input script is larger than 8 MiB");
    if (read_error) return fail("cannot read the input script");
    return parse(text, name, error);
}

void InputScript::apply(uint32_t frame) const {
    HeldInput& held = held_input();
    // Start from nothing held, so that inputs of an earlier entry don't linger and a frame before
    // the first line releases everything.
    held = HeldInput{};
    // Finds the first entry above frame; the one before it is in force. With entries at 10 and 20,
    // frame 15 and frame 10 both use the entry at 10, and frame 5 finds the beginning and holds
    // nothing.
    auto after = std::upper_bound(entries_.begin(), entries_.end(), frame,
                                  [](uint32_t f, const Entry& e) { return f < e.frame; });
    if (after == entries_.begin()) return;
    const Entry& e = *(after - 1);
    for (int code = 0; code < 256; ++code) {
        if ((e.keys[code / 64] >> (code % 64)) & 1u) held.keys[code] = kKeyHeld;
    }
    held.mouse_left = e.mouse_left;
    held.mouse_right = e.mouse_right;
    held.joy_x = e.joy_x;
    held.joy_y = e.joy_y;
    for (int b = 0; b < 4; ++b) held.joy_buttons[b] = ((e.joy_buttons >> b) & 1u) != 0;
}

// context must point to an InputScript that stays alive as long as the hook is installed; it is
// used without a null check.
void InputScript::frame_hook(uint32_t frame, void* context) {
    static_cast<const InputScript*>(context)->apply(frame);
}

}  // namespace inp
