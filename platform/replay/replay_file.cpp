// The replay file: its reader, the words of a frame line, the data-file
// checksums and the comparison of a recording's header with this game.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/file/file.h"
#include "platform/input/input.h"
#include "platform/input/keys.h"
#include "platform/replay/replay.h"
#include "platform/replay/replay_internal.h"

namespace plat::replay {

namespace {

// A hostile file must not make us allocate without bound or play for days.
constexpr uint32_t kMaxFrames = 10'000'000;
// Frame lines store event positions as uint32_t, so this cap also keeps those casts in
// frame_line() from losing bits.
constexpr size_t kMaxEvents = 4'000'000;
constexpr size_t kMaxChanges = 4'000'000;
constexpr size_t kMaxDataFiles = 256;
constexpr uint32_t kMaxMode = 16384;
constexpr uint32_t kMaxJoysticks = 16;
// Bounds the file: words in frame lines; the data lines of a header have their own limit,
// kMaxDataFiles.
constexpr size_t kMaxFileReads = 100'000;
// An offending text is quoted up to this many characters: a damaged file
// may hold a line of megabytes.
constexpr size_t kMaxQuote = 60;

// The index is the field number stored in Change::field. The buttons come first here although they
// lie behind the axes in the state, and field_offset() puts that right.
const char* const kMouseNames[] = {"b0", "b1", "b2", "b3", "x", "y", "z"};
// In the order of the 32-bit words of the controller state, so that index times 4 is the byte
// offset. is_pov_field() relies on p0 to p3 being entries 8 to 11.
const char* const kJoyAxisNames[] = {"x",  "y",  "z",  "rx", "ry", "rz",
                                     "s0", "s1", "p0", "p1", "p2", "p3"};
constexpr int kJoyButtons = 12;  // controller fields from here on are its 32 buttons

const char* source_word(Source source) {
    switch (source) {
        case Source::Keyboard: return "kb";
        case Source::Mouse: return "ms";
        default: return "joy";
    }
}

// Decides both how wide a field is in the state (one byte or 32 bits) and whether it may be
// written with + and -.
bool is_byte_field(Source source, int field) {
    switch (source) {
        case Source::Keyboard: return true;
        case Source::Mouse: return field < 4;
        default: return field >= kJoyButtons;
    }
}

// Hats are kept apart from the axes because they are unsigned: a centred hat holds 0xFFFFFFFF,
// which has to be written as 4294967295 and not as -1.
bool is_pov_field(Source source, int field) {
    return source == Source::Joystick && field >= 8 && field < kJoyButtons;
}

// Byte offset of a field in the device state.
uint32_t field_offset(Source source, int field) {
    switch (source) {
        case Source::Keyboard: return uint32_t(field);
        // Mouse states hold x, y, z in bytes 0 to 11 and the buttons from byte 12: b1 (field 1) is
        // at 13, y (field 5) at 4.
        case Source::Mouse: return field < 4 ? 12 + uint32_t(field) : 4 * uint32_t(field - 4);
        default:
            // Twelve words take 48 bytes, then come the button bytes: p0 (field 8) is at 32, b2
            // (field 14) at 50.
            return field < kJoyButtons ? 4 * uint32_t(field) : 48 + uint32_t(field - kJoyButtons);
    }
}

// Checked while reading, because field_set() narrows the value without a test of its own; a value
// that passes here comes back unchanged from field_get().
bool field_value_ok(Source source, int field, int64_t value) {
    if (is_byte_field(source, field)) return value >= 0 && value <= 255;
    if (is_pov_field(source, field)) return value >= 0 && value <= int64_t(UINT32_MAX);
    return value >= INT32_MIN && value <= INT32_MAX;
}

// The reverse of field_lookup(): what is written here must be found there again. A key code
// without a name becomes K and two hex digits, 0x5A giving K5A.
void append_field_name(std::string* out, Source source, int field) {
    char buffer[16];  // "b" and any int, as the compiler counts
    switch (source) {
        case Source::Keyboard:
            if (const char* name = inp::key_name(uint8_t(field))) {
                out->append(name);
                return;
            }
            std::snprintf(buffer, sizeof buffer, "K%02X", field);
            out->append(buffer);
            return;
        case Source::Mouse: out->append(kMouseNames[field]); return;
        default:
            if (field < kJoyButtons) {
                out->append(kJoyAxisNames[field]);
            } else {
                std::snprintf(buffer, sizeof buffer, "b%d", field - kJoyButtons);
                out->append(buffer);
            }
    }
}

// Succeeds only when the whole text is one number that fits T: "12x" fails because the parse stops
// early, 4294967296 fails for a uint32_t, and a minus sign fails for unsigned types. After a
// failure *out may still have been written (12 for "12x"), so callers must not use it.
template <typename T>
bool number(std::string_view text, T* out, int base = 10) {
    if (text.empty()) return false;
    if (base == 10 && text[0] == '+') return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, *out, base);
    return ec == std::errc() && ptr == end;
}

// Failure codes have the top bit set and would overflow a signed parse, so the digits are read
// unsigned and then converted: 80070005 becomes -2147024891. append_event() prints them back
// through the same conversion.
bool result_code(std::string_view text, int32_t* out) {
    uint32_t value = 0;
    if (text.size() > 8 || !number(text, &value, 16)) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

// The three dots appear only when something was cut off: 60 characters are quoted whole, 61 lose
// the last one.
std::string quoted(std::string_view text) {
    std::string out = "'";
    out += text.substr(0, kMaxQuote);
    out += text.size() <= kMaxQuote ? "'" : "...'";
    return out;
}

// The separators are refused because a name stands unescaped in the file: a blank or tab would
// split the word, a comma would end the name in a file: word. Without slashes the name stays
// within the working directory.
bool detail::plain_name(std::string_view name) {
    return !name.empty() && name.size() <= kMaxQuote && name != "." && name != ".." &&
           name.find_first_of("/\\, \t") == std::string_view::npos;
}

namespace {

// The words are views into the line, with no copy made; they are valid only as long as the text
// given to Reader::run().
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        // At trailing blanks i and j both stand at the end and nothing is added. A line of blanks
        // therefore gives no words at all, which run() takes for an empty line.
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// Reads a replay in one pass. run() takes the lines in the order format, header, body, end, and
// hands each to the method for its kind; these append to the flat vectors of the Replay, where
// frames refer to events, and events to changes and files, by index. Every failure goes through
// fail() and travels up as false. What a failed run leaves in the Replay is half filled, and
// parse() clears it.
class Reader {
public:
    Reader(Replay* out, std::string* error) : out_(out), error_(error) {}

    bool run(std::string_view text);

private:
    // Returns false so that callers can write return fail(...). Errors found after the last line,
    // in cut_short() and finish(), carry the number of the last line read.
    bool fail(const std::string& message) {
        *error_ = "line " + std::to_string(line_) + ": " + message;
        return false;
    }
    bool header_line(const std::vector<std::string_view>& words);
    bool frame_line(const std::vector<std::string_view>& words);
    bool check_line(std::string_view line, const std::vector<std::string_view>& words);
    bool event(std::string_view word, Event* event);
    bool changes(Source source, std::string_view list, Event* event);
    bool message(std::string_view args, Event* event);
    bool file(std::string_view args, Event* event);
    bool cut_short();
    bool finish();

    // Both pointers belong to the caller of parse() and must outlive the reader.
    Replay* out_;
    std::string* error_;
    // Counts blank and comment lines too, so that the number matches what an editor shows.
    size_t line_ = 0;
    bool seen_format_ = false, seen_game_ = false, seen_mode_ = false, seen_joysticks_ = false;
    // Set by the first frame, check or end line and never cleared: from then on a header line is
    // refused as unknown.
    bool in_body_ = false;
    bool ended_ = false;
};

bool Reader::run(std::string_view text) {
    *out_ = Replay{};
    // A last line without its line end was cut in the middle: it counts as
    // not written.
    const size_t whole = text.rfind('\n');
    // Otherwise "end 1234" cut down to "end 12" would pass for a real end line. A text without any
    // line end becomes empty and is refused below as an empty file.
    text = text.substr(0, whole == std::string_view::npos ? 0 : whole + 1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_;
        // Files saved with CR LF line ends read the same; a CR left in place would become part of
        // the line's last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Names are later passed on as C strings, where a NUL would end them early.
        if (line.find('\0') != std::string_view::npos) return fail("the file holds a NUL byte");
        const std::vector<std::string_view> words = split_words(line);
        // Skipped ahead of the tests below, so comments and blank lines may also stand before the
        // format line and after the end line.
        if (words.empty() || words[0][0] == '#') continue;
        if (ended_) return fail("nothing may follow the end line");
        if (!seen_format_) {
            uint32_t format = 0;
            if (words.size() != 2 || words[0] != "sternhatz-replay" || !number(words[1], &format))
                return fail("not a replay file (it must begin with 'sternhatz-replay " +
                            std::to_string(kFormatVersion) + "')");
            if (format < kOldestFormat || format > kFormatVersion)
                return fail("replay format " + std::string(words[1]) +
                            ", this game reads formats " + std::to_string(kOldestFormat) + " to " +
                            std::to_string(kFormatVersion));
            out_->header.format = format;
            seen_format_ = true;
            continue;
        }
        // Only a word made wholly of digits starts a frame line; "12a" falls through to the
        // unknown lines.
        const bool is_frame = words[0].find_first_not_of("0123456789") == std::string_view::npos;
        if (is_frame || words[0] == "check" || words[0] == "end") {
            // Tested once, at the first body line. Missing data lines are not noticed here, since
            // only format 1 needs them; verify() looks for those.
            if (!in_body_ && !(seen_game_ && seen_mode_ && seen_joysticks_))
                return fail("the header lacks its game, mode or joysticks line");
            in_body_ = true;
        }
        bool ok;
        if (is_frame)
            ok = frame_line(words);
        else if (words[0] == "check")
            ok = check_line(line, words);
        else if (words[0] == "end") {
            // The limit on the end frame also bounds the list of due checks that finish() builds:
            // at most 10,000,000 / 50 = 200,000 entries.
            if (words.size() != 2 || !number(words[1], &out_->end_frame) ||
                out_->end_frame > kMaxFrames)
                return fail("bad end line");
            ended_ = true;
            ok = true;
        } else if (in_body_)
            ok = fail("unknown line " + quoted(words[0]));
        else
            ok = header_line(words);
        if (!ok) return false;
    }
    if (!seen_format_) return fail("not a replay file (it is empty)");
    // cut_short() has to come before finish(), because it sets the end frame against which
    // finish() measures the frames and checks.
    if (!ended_ && !cut_short()) return false;
    return finish();
}

// A file without its end line (the game was killed, the disk ran full)
// plays up to its last complete check; what follows it is dropped.
bool Reader::cut_short() {
    if (out_->checks.empty())
        return fail("the file is cut short before its first check: nothing to play");
    // With checks at 50 and 100 and frames up to 112, the frames 101 to 112 go and the replay ends
    // at 100.
    const uint32_t last = out_->checks.back().frame;
    auto& frames = out_->frames;
    size_t keep = frames.size();
    while (keep > 0 && frames[keep - 1].frame > last) --keep;
    // Events are appended frame by frame, so those of the dropped frames are the tail that starts
    // at the first dropped frame's first_event. That index must be read before frames shrinks. The
    // changes and files of dropped events stay behind unreferenced; verify() reaches files through
    // the events and so does not compare them.
    if (keep < frames.size()) {
        out_->events.resize(frames[keep].first_event);
        frames.resize(keep);
    }
    out_->end_frame = last;
    out_->cut_short = true;
    return true;
}

// The key and the number of words choose the branch together: a known key with the wrong number of
// words ends up at the unknown header line. When a game, mode or joysticks line is repeated, the
// later one counts.
bool Reader::header_line(const std::vector<std::string_view>& words) {
    Header& h = out_->header;
    const std::string_view key = words[0];
    if (key == "game" && words.size() == 2) {
        if (words[1].size() > kMaxQuote) return fail("bad game version " + quoted(words[1]));
        h.game_version = words[1];
        seen_game_ = true;
        return true;
    }
    if (key == "mode" && words.size() == 2 && words[1] == "none") {
        // Zero by zero stands for "none"; the numeric form below refuses zeros, so the two cannot
        // be confused.
        h.mode_width = h.mode_height = 0;
        seen_mode_ = true;
        return true;
    }
    if (key == "mode" && words.size() == 3) {
        if (!number(words[1], &h.mode_width) || !number(words[2], &h.mode_height) ||
            h.mode_width == 0 || h.mode_height == 0 || h.mode_width > kMaxMode ||
            h.mode_height > kMaxMode)
            return fail("bad display mode");
        seen_mode_ = true;
        return true;
    }
    if (key == "joysticks" && words.size() == 2) {
        if (!number(words[1], &h.joysticks) || h.joysticks > kMaxJoysticks)
            return fail("bad joystick count");
        seen_joysticks_ = true;
        return true;
    }
    if (key == "data" && (words.size() == 3 || words.size() == 4)) {
        if (h.data.size() >= kMaxDataFiles) return fail("too many data files");
        DataFile file;
        file.name = words[1];
        if (!detail::plain_name(file.name))
            return fail("a data file is named by its plain name, not a path");
        if (words.size() == 3) {
            // A missing file keeps size and checksum at 0, the same values data_file() gives for a
            // file it cannot open, so verify() finds the two equal.
            if (words[2] != "missing") return fail("bad data line");
        } else {
            // The checksum needs all its eight digits, leading zeros included, so one that lost
            // digits is not taken for a smaller number.
            if (words[3].size() != 8 || !number(words[2], &file.size) ||
                !number(words[3], &file.checksum, 16))
                return fail("bad data line");
            file.present = true;
        }
        h.data.push_back(std::move(file));
        return true;
    }
    return fail("unknown header line " + quoted(key));
}

bool Reader::frame_line(const std::vector<std::string_view>& words) {
    uint32_t frame = 0;
    if (!number(words[0], &frame) || frame > kMaxFrames) return fail("bad frame number");
    // Strictly ascending numbers let cut_short() search from the back and let finish() look at the
    // last frame alone.
    if (!out_->frames.empty() && frame <= out_->frames.back().frame)
        return fail("frame numbers must increase from line to line");
    // Tested before anything is added. The count includes the frame number itself, so it errs by
    // one on the strict side.
    if (out_->events.size() + words.size() > kMaxEvents) return fail("too many events");
    // Taken before the events are appended, so the current size is the index of the first one: "2
    // t+20 kb:-TAB" after five earlier events gives frame 2, first event 5, count 2.
    FrameLine line{frame, uint32_t(out_->events.size()), uint32_t(words.size() - 1)};
    for (size_t i = 1; i < words.size(); ++i) {
        Event e;
        if (!event(words[i], &e)) return false;
        out_->events.push_back(e);
    }
    out_->frames.push_back(line);
    return true;
}

bool Reader::check_line(std::string_view line, const std::vector<std::string_view>& words) {
    Check check;
    if (words.size() < 2 || !number(words[1], &check.frame) || check.frame > kMaxFrames)
        return fail("bad check line");
    if (!out_->checks.empty() && check.frame <= out_->checks.back().frame)
        return fail("check frames must increase from line to line");
    (void)line;
    // The words are joined again with single blanks, the form a StateCheck produces, so extra
    // blanks from editing do not count as a difference in the game state.
    for (size_t i = 2; i < words.size(); ++i) {
        if (i > 2) check.words += ' ';
        check.words.append(words[i]);
    }
    out_->checks.push_back(std::move(check));
    return true;
}

bool Reader::event(std::string_view word, Event* e) {
    if (word == "box") {
        e->kind = Event::Box;
        return true;
    }
    // The second character tells a clock word from "tmsg:", which begins with the same letter.
    if (word.size() >= 2 && word[0] == 't' && (word[1] == '=' || word[1] == '+')) {
        e->kind = Event::Tick;
        // t=3600020 stores the reading itself, t+20 only the step, so the value means nothing
        // without this flag.
        e->absolute = word[1] == '=';
        if (!number(word.substr(2), &e->value)) return fail("bad clock reading " + quoted(word));
        return true;
    }
    if (word.starts_with("msg:") || word.starts_with("tmsg:")) {
        e->kind = word[0] == 'm' ? Event::Message : Event::ThreadMessage;
        return message(word.substr(word.find(':') + 1), e);
    }
    if (word.starts_with("file:")) {
        e->kind = Event::File;
        return file(word.substr(5), e);
    }
    // kb, ms, joy with !CODE or :CHANGES; kb.acq, kb.poll with !CODE
    size_t name_end = word.find_first_of(".!:");
    if (name_end == std::string_view::npos) name_end = word.size();
    // For "kb.acq!80070005" the device is "kb" and the rest ".acq!80070005"; the branches below
    // then take the rest apart from the left.
    const std::string_view device = word.substr(0, name_end);
    if (device == "kb")
        e->source = Source::Keyboard;
    else if (device == "ms")
        e->source = Source::Mouse;
    else if (device == "joy")
        e->source = Source::Joystick;
    else
        return fail("unknown event " + quoted(word));
    std::string_view rest = word.substr(name_end);
    e->kind = Event::Read;
    if (rest.starts_with(".acq")) {
        e->kind = Event::Acquire;
        rest.remove_prefix(4);
    } else if (rest.starts_with(".poll")) {
        e->kind = Event::Poll;
        rest.remove_prefix(5);
    }
    // A word carries either a result or changes: with a code, a colon after it is refused.
    // append_event() likewise writes no changes behind a code.
    if (rest.starts_with("!")) {
        const size_t colon = rest.find(':');
        if (colon != std::string_view::npos || !result_code(rest.substr(1), &e->result))
            return fail("bad result in " + quoted(word));
        return true;
    }
    // A bare device word is a call that answered success: result stays 0 and, for a read, nothing
    // changed.
    if (rest.empty()) return true;
    // Changes belong to reads only. This also catches leftovers such as the "x" of "kb.acqx".
    if (e->kind != Event::Read || rest[0] != ':') return fail("bad event " + quoted(word));
    return changes(e->source, rest.substr(1), e);
}

bool Reader::changes(Source source, std::string_view list, Event* e) {
    // The changes of one read lie next to each other in the shared vector, so this index and
    // change_count describe them fully.
    e->first_change = uint32_t(out_->changes.size());
    size_t start = 0;
    // The test is <= on purpose. After a trailing comma start equals the size, and one more round
    // meets an empty item and refuses it: "+TAB," has 5 characters and start is 5 after TAB. The
    // same round refuses an empty list, as in "kb:". After a proper last item start is size + 1
    // and the loop ends.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view item = list.substr(start, comma - start);
        start = comma + 1;
        if (item.empty())
            return fail("empty field in a " + std::string(source_word(source)) + " read");
        Change change{};
        std::string_view name;
        if (item[0] == '+' || item[0] == '-') {
            name = item.substr(1);
            // 0x80 is the value a held key or button has in the device state. Any other byte value
            // has to be spelled NAME=V.
            change.value = item[0] == '+' ? 0x80 : 0;
        } else {
            const size_t eq = item.find('=');
            if (eq == std::string_view::npos || !number(item.substr(eq + 1), &change.value))
                return fail("bad field " + quoted(item));
            name = item.substr(0, eq);
        }
        const int field = detail::field_lookup(source, name);
        if (field < 0) return fail("unknown field " + quoted(name));
        // An axis or a hat has no held or released state, so a sign without a value would say
        // nothing about it.
        if ((item[0] == '+' || item[0] == '-') && !is_byte_field(source, field))
            return fail(quoted(name) + " takes a value, not + or -");
        if (!field_value_ok(source, field, change.value))
            return fail("value out of range in " + quoted(item));
        change.field = uint16_t(field);
        if (out_->changes.size() >= kMaxChanges) return fail("too many fields");
        out_->changes.push_back(change);
        ++e->change_count;
    }
    return true;
}

bool Reader::message(std::string_view args, Event* e) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Stops at a fourth part, which is enough to fail the count below without splitting a long
    // damaged line any further.
    while (parts.size() < 4) {
        size_t comma = args.find(',', start);
        if (comma == std::string_view::npos) comma = args.size();
        parts.push_back(args.substr(start, comma - start));
        if (comma == args.size()) break;
        start = comma + 1;
    }
    // Either the id alone, with both parameters left at 0, or the id with both: "msg:16" and
    // "msg:16,1,2" are read, "msg:16,1" is refused.
    if ((parts.size() != 1 && parts.size() != 3) || !number(parts[0], &e->value) ||
        (parts.size() == 3 && (!number(parts[1], &e->wparam) || !number(parts[2], &e->lparam))))
        return fail("bad message " + quoted(args));
    return true;
}

// NAME,SIZE,CHECKSUM, NAME,missing or NAME,unopened
bool Reader::file(std::string_view args, Event* e) {
    if (out_->files.size() >= kMaxFileReads) return fail("too many file reads");
    const size_t comma = args.find(',');
    DataFile file;
    // Without a comma the name is made empty and plain_name() refuses it, so the code after that
    // test can rely on comma being a real position.
    file.name = args.substr(0, comma == std::string_view::npos ? 0 : comma);
    if (!detail::plain_name(file.name)) return fail("bad file read " + quoted(args));
    const std::string_view rest = args.substr(comma + 1);
    if (rest == "unopened") {
        // present stays false here as well; unopened alone tells this case from a missing file.
        file.unopened = true;
    } else if (rest != "missing") {
        const size_t second = rest.find(',');
        if (second == std::string_view::npos || rest.size() - second - 1 != 8 ||
            !number(rest.substr(0, second), &file.size) ||
            !number(rest.substr(second + 1), &file.checksum, 16))
            return fail("bad file read " + quoted(args));
        file.present = true;
    }
    // The event holds the index of the entry about to be added, so this must come before the
    // push_back.
    e->value = uint32_t(out_->files.size());
    out_->files.push_back(std::move(file));
    return true;
}

// Every kCheckEvery-th frame and the last one carry a check; no line lies
// beyond the end.
bool Reader::finish() {
    const uint32_t end = out_->end_frame;
    if (!out_->frames.empty() && out_->frames.back().frame > end)
        return fail("frame " + std::to_string(out_->frames.back().frame) + " lies beyond the end");
    std::vector<uint32_t> due;
    for (uint32_t f = kCheckEvery; f <= end; f += kCheckEvery) due.push_back(f);
    // An end of 120 needs checks at 50, 100 and 120; an end of 100 needs only 50 and 100, the loop
    // having added the last already. An end of 0 is divisible too but was not added by the loop,
    // hence the second test.
    if (end % kCheckEvery != 0 || end == 0) due.push_back(end);
    const auto& checks = out_->checks;
    for (size_t i = 0; i < due.size(); ++i) {
        // Both lists ascend, so they can be compared in step. With an end of 120 and checks at 50,
        // 60 and 120, the second round finds 60 before the due 100: one too many. A later number
        // or no entry at all means that the due check is absent.
        if (i < checks.size() && checks[i].frame < due[i])
            return fail("a check of frame " + std::to_string(checks[i].frame) +
                        " where none is due");
        if (i >= checks.size() || checks[i].frame != due[i])
            return fail("the check of frame " + std::to_string(due[i]) + " is missing");
    }
    if (checks.size() > due.size()) return fail("a check lies beyond the end");
    return true;
}

// The hash so far goes in and the new one comes out, so a file can be hashed block by block with
// the same result as in one go. The product wraps modulo 2^32, which the algorithm expects.
uint32_t fnv1a(uint32_t hash, const unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

}  // namespace

namespace detail {

uint32_t state_size(Source source) {
    switch (source) {
        case Source::Keyboard: return inp::kKeyboardStateSize;
        case Source::Mouse: return sizeof(inp::MouseState);
        default: return sizeof(inp::JoyState);
    }
}

// Valid field numbers run from 0 to one below this. They have to stay within state_size(): the
// last controller field, 43, lies at byte 48 + 31 = 79.
int field_count(Source source) {
    switch (source) {
        case Source::Keyboard: return 256;
        case Source::Mouse: return 7;
        default: return kJoyButtons + 32;
    }
}

int64_t field_get(Source source, const uint8_t* state, int field) {
    const uint8_t* at = state + field_offset(source, field);
    if (is_byte_field(source, field)) return *at;
    uint32_t bits;
    // Copied rather than read through a cast pointer, since a byte buffer promises neither the
    // alignment nor the type of a uint32_t.
    std::memcpy(&bits, at, 4);
    // The same bits 0xFFFFFFFF come back as -1 for an axis and as 4294967295 for a hat.
    return is_pov_field(source, field) ? int64_t(bits) : int64_t(int32_t(bits));
}

// Expects a value that field_value_ok() accepts. Going through uint32_t keeps the bit pattern of a
// negative axis, so field_get() returns the same number.
void field_set(Source source, uint8_t* state, int field, int64_t value) {
    uint8_t* at = state + field_offset(source, field);
    if (is_byte_field(source, field)) {
        *at = uint8_t(value);
        return;
    }
    const uint32_t bits = uint32_t(value);
    std::memcpy(at, &bits, 4);
}

int field_lookup(Source source, std::string_view name) {
    if (name.empty()) return -1;
    switch (source) {
        case Source::Keyboard: {
            // Real key names go first, and the K form is tried only for what they do not cover.
            // Exactly three characters are needed: K5A gives 0x5A, that is 90. "K-5" parses to -5,
            // which the caller's test for a negative field refuses.
            const int code = inp::key_code(name);
            if (code >= 0) return code;
            int value = 0;
            if (name.size() == 3 && name[0] == 'K' && number(name.substr(1), &value, 16))
                return value;
            return -1;
        }
        case Source::Mouse:
            for (int i = 0; i < 7; ++i)
                if (name == kMouseNames[i]) return i;
            return -1;
        default: {
            for (int i = 0; i < kJoyButtons; ++i)
                if (name == kJoyAxisNames[i]) return i;
            int button = 0;
            if (name.size() >= 2 && name.size() <= 3 && name[0] == 'b' && name[1] != '+' &&
                number(name.substr(1), &button) && button < 32)
                return kJoyButtons + button;
            return -1;
        }
    }
}

// Writes the words that Reader::event() reads, so a change to the format has to be made in both.
// The event must belong to this replay, because its indices are used on the replay's vectors
// unchecked.
void append_event(std::string* out, const Replay& replay, const Event& e) {
    // The longest text is a thread message with both parameters: 5 characters of prefix, 10, 20
    // and 20 for the numbers and 2 commas make 57 and the closing NUL. File and field names are
    // appended directly and do not pass through here.
    char buffer[64];
    switch (e.kind) {
        case Event::Tick:
            std::snprintf(buffer, sizeof buffer, "t%c%" PRIu32, e.absolute ? '=' : '+', e.value);
            out->append(buffer);
            return;
        case Event::Box: out->append("box"); return;
        case Event::File: {
            const DataFile& file = replay.files[e.value];
            out->append("file:").append(file.name);
            if (!file.present) {
                out->append(file.unopened ? ",unopened" : ",missing");
                return;
            }
            std::snprintf(buffer, sizeof buffer, ",%" PRIu64 ",%08" PRIx32, file.size,
                          file.checksum);
            out->append(buffer);
            return;
        }
        case Event::Message:
        case Event::ThreadMessage:
            // The short form is used only when both parameters are 0, the values the reader leaves
            // when they are absent.
            if (e.wparam == 0 && e.lparam == 0)
                std::snprintf(buffer, sizeof buffer, "%s:%" PRIu32,
                              e.kind == Event::Message ? "msg" : "tmsg", e.value);
            else
                std::snprintf(buffer, sizeof buffer, "%s:%" PRIu32 ",%" PRIu64 ",%" PRId64,
                              e.kind == Event::Message ? "msg" : "tmsg", e.value, e.wparam,
                              e.lparam);
            out->append(buffer);
            return;
        default: break;
    }
    out->append(source_word(e.source));
    if (e.kind == Event::Acquire) out->append(".acq");
    if (e.kind == Event::Poll) out->append(".poll");
    if (e.result != 0) {
        std::snprintf(buffer, sizeof buffer, "!%" PRIX32, uint32_t(e.result));
        out->append(buffer);
        return;
    }
    for (uint32_t i = 0; i < e.change_count; ++i) {
        const Change& c = replay.changes[e.first_change + i];
        out->push_back(i == 0 ? ':' : ',');
        // A byte of 0x80 or 0 gets the short sign; one holding 1, say, is written NAME=1 so that
        // the exact value survives.
        const bool byte = is_byte_field(e.source, c.field);
        if (byte && (c.value == 0x80 || c.value == 0)) {
            out->push_back(c.value != 0 ? '+' : '-');
            append_field_name(out, e.source, c.field);
        } else {
            append_field_name(out, e.source, c.field);
            std::snprintf(buffer, sizeof buffer, "=%" PRId64, c.value);
            out->append(buffer);
        }
    }
}

}  // namespace detail

bool parse(std::string_view text, Replay* out, std::string* error) {
    Reader reader(out, error);
    // On failure the caller gets an empty Replay instead of the part read before the bad line.
    if (reader.run(text)) return true;
    *out = Replay{};
    return false;
}

bool load(const char* path, Replay* out, std::string* error) {
    // Only a regular file: opening a pipe would wait for a writer.
    int64_t size = 0;
    std::FILE* in = file_open_read_unwatched(path, &size);
    if (in == nullptr) {
        *error = std::string("cannot read '") + path + "': " + file_error_text(errno, false);
        return false;
    }
    // Refused before the string below is allocated, which takes the file's whole size at once.
    if (uint64_t(size) > kMaxFileBytes) {
        std::fclose(in);
        *error = std::string("'") + path + "' is too large for a replay";
        return false;
    }
    std::string text(size_t(size), '\0');
    const size_t got = std::fread(text.data(), 1, text.size(), in);
    // The error flag has to be fetched before fclose(), after which the stream may no longer be
    // used.
    const bool read_error = std::ferror(in) != 0;
    std::fclose(in);
    if (read_error) {
        *error = std::string("cannot read '") + path + "'";
        return false;
    }
    // The file may have become shorter since its size was taken; without this the text would end
    // in NUL bytes, which the reader refuses.
    text.resize(got);
    if (!parse(text, out, error)) {
        *error = std::string(path) + ": " + *error;
        return false;
    }
    return true;
}

std::string format_event(const Replay& replay, const Event& event) {
    std::string out;
    detail::append_event(&out, replay, event);
    return out;
}

namespace detail {

// Hashes from the stream's current position and leaves it open; closing it is the caller's part.
// No more than size bytes are read, so what is appended meanwhile does not count, and file->size
// ends as the number of bytes really read.
void measure(std::FILE* in, int64_t size, DataFile* file) {
    file->size = 0;
    // The starting value of 32-bit FNV-1a; an empty file keeps it as its checksum, with size 0.
    uint32_t hash = 2166136261u;
    unsigned char buffer[4096];
    uint64_t left = size > 0 ? uint64_t(size) : 0;
    while (left > 0) {
        // A file of 10000 bytes is read as 4096, 4096 and 1808.
        const size_t got =
            std::fread(buffer, 1, size_t(std::min<uint64_t>(left, sizeof buffer)), in);
        if (got == 0) break;
        hash = fnv1a(hash, buffer, got);
        file->size += got;
        left -= got;
    }
    file->present = true;
    file->checksum = hash;
}

}  // namespace detail

DataFile data_file(const std::string& name) {
    DataFile file;
    file.name = name;
    int64_t size = 0;
    std::FILE* in = plat::file_open_read(name.c_str(), &size);
    // A file that cannot be opened is reported as not present, with size and checksum 0; the
    // reason is not passed on.
    if (in == nullptr) return file;
    detail::measure(in, size, &file);
    std::fclose(in);
    return file;
}

bool verify(const Replay& replay, const std::string& game_version,
            const std::vector<std::string>& startup_files, std::string* error) {
    const Header& header = replay.header;
    // The versions must be the same text; no older or newer version is accepted as compatible.
    if (header.game_version != game_version) {
        *error = "the replay was recorded by game version " + header.game_version +
                 ", this is version " + game_version;
        return false;
    }
    // Without the data lines nothing would be compared at all.
    if (header.format == 1)
        for (const std::string& name : startup_files)
            if (std::none_of(header.data.begin(), header.data.end(),
                             [&](const DataFile& f) { return f.name == name; })) {
                *error = "the header has no data line for '" + name + "'";
                return false;
            }
    // Each file as the game found it, once: a file that was read twice with
    // different contents cannot be given to the game both ways.
    std::vector<const DataFile*> read;
    // Pointers into the replay's own vectors, which stay valid because nothing here changes them.
    // Header files come first, then the file events in the order of reading.
    for (const DataFile& file : header.data) read.push_back(&file);
    for (const Event& e : replay.events)
        if (e.kind == Event::File) read.push_back(&replay.files[e.value]);
    for (size_t i = 0; i < read.size(); ++i) {
        const DataFile& recorded = *read[i];
        bool seen = false;
        // Looks for the first earlier entry of the same name. Only a name's first entry is
        // compared with the disk; later ones need only equal that first one, so each file is read
        // here at most once.
        for (size_t j = 0; j < i && !seen; ++j) {
            const DataFile& before = *read[j];
            if (before.name != recorded.name) continue;
            seen = true;
            // A file that was missing at first and present at a later read counts as changed too.
            if (before.present != recorded.present || before.size != recorded.size ||
                before.checksum != recorded.checksum || before.unopened != recorded.unopened) {
                *error = "data file '" + recorded.name +
                         "' changed while the game was recorded: the replay cannot be played";
                return false;
            }
        }
        // A file that could not be opened then is not opened in the playback
        // either: whatever is here now does not matter.
        if (seen || recorded.unopened) continue;
        const DataFile here = data_file(recorded.name);
        if (recorded.present == here.present && recorded.size == here.size &&
            recorded.checksum == here.checksum)
            continue;
        // snprintf cuts a longer message to 159 characters, which can happen with a long name and
        // large sizes.
        char text[160];
        // A file absent both then and now was already accepted above, all its fields being equal,
        // so here it is one that the recording had.
        if (!here.present)
            std::snprintf(text, sizeof text, "data file '%s' is missing here",
                          recorded.name.c_str());
        else if (!recorded.present)
            std::snprintf(text, sizeof text,
                          "data file '%s' was missing when the replay was recorded",
                          recorded.name.c_str());
        else
            std::snprintf(
                text, sizeof text,
                "data file '%s' differs from the recording's (recorded %" PRIu64
                " bytes, checksum %08" PRIx32 "; here %" PRIu64 " bytes, checksum %08" PRIx32 ")",
                recorded.name.c_str(), recorded.size, recorded.checksum, here.size, here.checksum);
        *error = text;
        return false;
    }
    return true;
}

}  // namespace plat::replay
