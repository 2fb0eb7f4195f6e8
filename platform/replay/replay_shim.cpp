// The replay shim: the public clock, message pump, message box and input
// reads of the platform layer, in front of whichever backend is linked. With
// no recording or playback running each call goes straight to the backend.
//
// A frame is one message pump, as the game runs it: the first message_peek
// after the queue ran empty starts the next frame. Whatever the game reads
// before its first pump (start-up) belongs to frame 0.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/file/file.h"
#include "platform/input/backend.h"
#include "platform/replay/backend.h"
#include "platform/replay/replay.h"
#include "platform/replay/replay_internal.h"
#include "platform/window/backend.h"
#include "platform/window/window_internal.h"

namespace plat::replay {

namespace {

// Over: a cut-short recording has been played to its end; the game was asked
// to close and runs its last frame unchecked, as after a desync.
enum class Mode : uint8_t { Record, Play, Desynced, Over };

constexpr int kSources = 3;
constexpr int kMaxDevices = 8;

struct DeviceSlot {
    inp::Device* device;
    Source source;
};

struct Session {
    Mode mode = Mode::Record;
    StateCheck check = nullptr;
    uint32_t frame = 0;
    bool in_pump = false;
    bool tick_known = false;
    uint32_t last_tick = 0;
    DeviceSlot devices[kMaxDevices] = {};
    int device_count = 0;
    // The device states as last read (recording) or played.
    uint8_t states[kSources][256] = {};
    std::string words;  // scratch for the state check

    // Recording.
    std::FILE* file = nullptr;  // null again once a write failed
    std::string path;
    Header header;
    bool header_written = false;
    bool write_failed = false;
    Replay frame_events;  // the running frame's events
    std::string line;
    std::string previous_line;

    // Playback.
    Replay replay;
    size_t frame_index = 0;   // the frame line that covers the running frame, if any
    uint32_t next_event = 0;  // into replay.events
    uint32_t end_event = 0;
    size_t check_index = 0;
    std::string desync;
};

Session* g_session = nullptr;  // null: nothing runs

Source source_of(const inp::Guid& guid) {
    if (guid == inp::kGuidSysKeyboard) return Source::Keyboard;
    if (guid == inp::kGuidSysMouse) return Source::Mouse;
    return Source::Joystick;
}

const DeviceSlot* slot_of(const Session& s, const inp::Device* device) {
    for (int i = 0; i < s.device_count; ++i)
        if (s.devices[i].device == device) return &s.devices[i];
    return nullptr;
}

// ---- recording -----------------------------------------------------------------

void add_event(Session& s, const Event& event) { s.frame_events.events.push_back(event); }

// A write that fails is said at once, with its reason; the game plays on
// unrecorded, and what reached the file still plays as a cut-short replay.
void check_written(Session& s, bool flush) {
    if (s.file == nullptr) return;
    if (!std::ferror(s.file) && (!flush || std::fflush(s.file) == 0)) return;
    const int error = errno;
    std::fclose(s.file);
    s.file = nullptr;
    s.write_failed = true;
    std::fprintf(stderr,
                 "replay '%s': writing failed in frame %" PRIu32
                 " (%s); the game goes on unrecorded\n",
                 s.path.c_str(), s.frame, std::strerror(error));
}

void write_header(Session& s) {
    if (s.header_written || s.file == nullptr) return;
    s.header_written = true;
    const Header& h = s.header;
    std::fprintf(s.file,
                 "# Sternhatz-2D replay: play it with sternhatz-headless --replay FILE.\n"
                 "sternhatz-replay %" PRIu32 "\ngame %s\n",
                 kFormatVersion, h.game_version.c_str());
    if (h.mode_width == 0)
        std::fprintf(s.file, "mode none\n");
    else
        std::fprintf(s.file, "mode %" PRIu32 " %" PRIu32 "\n", h.mode_width, h.mode_height);
    std::fprintf(s.file, "joysticks %" PRIu32 "\n", h.joysticks);
}

// Writes the running frame's line, unless it repeats the line before.
void write_frame(Session& s) {
    write_header(s);
    s.line.clear();
    for (const Event& e : s.frame_events.events) {
        if (!s.line.empty()) s.line.push_back(' ');
        detail::append_event(&s.line, s.frame_events, e);
    }
    s.frame_events.events.clear();
    s.frame_events.changes.clear();
    s.frame_events.files.clear();
    if (s.file == nullptr || (s.frame >= 2 && s.line == s.previous_line)) return;
    std::fprintf(s.file, "%" PRIu32 "%s%s\n", s.frame, s.line.empty() ? "" : " ", s.line.c_str());
    s.previous_line.swap(s.line);
    check_written(s, false);
}

// Every check goes out to the disk at once: a game that dies leaves a
// recording that plays up to here.
void write_check(Session& s) {
    if (s.file == nullptr) return;
    s.words.clear();
    if (s.check != nullptr) s.check(&s.words);
    std::fprintf(s.file, "check %" PRIu32 "%s%s\n", s.frame, s.words.empty() ? "" : " ",
                 s.words.c_str());
    check_written(s, true);
}

void record_read(Session& s, Source source, inp::Result result, const void* data) {
    Event e;
    e.kind = Event::Read;
    e.source = source;
    e.result = result;
    if (result == inp::kOk) {
        uint8_t* last = s.states[int(source)];
        const uint32_t size = detail::state_size(source);
        if (std::memcmp(last, data, size) == 0) return;
        const auto* now = static_cast<const uint8_t*>(data);
        Replay& r = s.frame_events;
        e.first_change = uint32_t(r.changes.size());
        for (int field = 0; field < detail::field_count(source); ++field) {
            const int64_t value = detail::field_get(source, now, field);
            if (value != detail::field_get(source, last, field)) {
                r.changes.push_back({uint16_t(field), value});
                ++e.change_count;
            }
        }
        std::memcpy(last, data, size);
    }
    add_event(s, e);
}

// ---- playback ------------------------------------------------------------------

void desync_at(Session& s, uint32_t frame, const std::string& what) {
    if (s.mode != Mode::Play) return;
    s.desync = "desync at frame " + std::to_string(frame) + ": " + what;
    s.mode = Mode::Desynced;
    // The game ends as a player would end it: the window is closed.
    Window& window = plat::detail::the_window();
    if (window.alive) plat::detail::post({&window, kMsgClose, 0, 0});
}

// The next event of the running frame, if it is of this kind (and source).
const Event* next_is(Session& s, Event::Kind kind, Source source = Source::Keyboard) {
    if (s.next_event >= s.end_event) return nullptr;
    const Event& e = s.replay.events[s.next_event];
    if (e.kind != kind) return nullptr;
    if ((kind == Event::Read || kind == Event::Poll || kind == Event::Acquire) &&
        e.source != source)
        return nullptr;
    ++s.next_event;
    return &e;
}

std::string next_word(const Session& s) {
    if (s.next_event >= s.end_event) return "nothing more for this frame";
    std::string word = "'";
    word += format_event(s.replay, s.replay.events[s.next_event]);
    word += "' next";
    return word;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Compares the state with the recording's check of the running frame.
void compare_check(Session& s) {
    const auto& checks = s.replay.checks;
    while (s.check_index < checks.size() && checks[s.check_index].frame < s.frame) ++s.check_index;
    if (s.check_index >= checks.size() || checks[s.check_index].frame != s.frame) return;
    const std::string& recorded = checks[s.check_index].words;
    s.words.clear();
    if (s.check != nullptr) s.check(&s.words);
    if (recorded == s.words) return;
    // Name the first word that differs, and list the names of the others.
    const std::vector<std::string_view> want = words_of(recorded), got = words_of(s.words);
    std::string what, others;
    int more = 0;
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string_view w = i < want.size() ? want[i] : std::string_view("(nothing)");
        const std::string_view g = i < got.size() ? got[i] : std::string_view("(nothing)");
        if (w == g) continue;
        const std::string_view name = w.substr(0, w.find('='));
        const bool same_name =
            w.find('=') != std::string_view::npos && name == g.substr(0, g.find('='));
        if (what.empty()) {
            what = same_name ? std::string(name) + " differs: recorded " +
                                   std::string(w.substr(name.size() + 1)) + ", played " +
                                   std::string(g.substr(name.size() + 1))
                             : "recorded '" + std::string(w) + "', played '" + std::string(g) + "'";
            if (!same_name) break;  // the words after no longer line up
        } else if (more++ < 8) {
            others += (others.empty() ? "" : " ") + std::string(name);
        }
    }
    if (what.empty()) what = "the state check differs";
    if (!others.empty()) what += " (also " + others + (more > 8 ? " ..." : "") + ")";
    desync_at(s, s.frame, what);
}

// The running frame is over: all its events must have been read.
bool frame_done(Session& s) {
    if (s.next_event < s.end_event) {
        desync_at(s, s.frame, "the game did not read the recording's " + next_word(s));
        return false;
    }
    return true;
}

void load_frame(Session& s) {
    const auto& frames = s.replay.frames;
    while (s.frame_index + 1 < frames.size() && frames[s.frame_index + 1].frame <= s.frame)
        ++s.frame_index;
    s.next_event = s.end_event = 0;
    if (s.frame_index >= frames.size()) return;
    const FrameLine& line = frames[s.frame_index];
    // Frame 0 holds start-up alone; every later line stands for the frames up to the next.
    if (line.frame == s.frame || (line.frame < s.frame && line.frame != 0)) {
        s.next_event = line.first_event;
        s.end_event = line.first_event + line.event_count;
    }
}

// ---- both ----------------------------------------------------------------------

void begin_frame(Session& s) {
    if (s.mode == Mode::Record) {
        write_frame(s);
        if (s.frame > 0 && s.frame % kCheckEvery == 0) write_check(s);
        ++s.frame;
        return;
    }
    if (s.mode == Mode::Play && frame_done(s) && s.frame > 0) compare_check(s);
    ++s.frame;
    if (s.mode != Mode::Play) return;
    if (s.frame > s.replay.end_frame) {
        if (!s.replay.cut_short) {
            desync_at(s, s.frame,
                      "the game goes on after the recording's last frame " +
                          std::to_string(s.replay.end_frame));
            return;
        }
        // The recording stops here: the game ends as a player would end it.
        s.mode = Mode::Over;
        Window& window = plat::detail::the_window();
        if (window.alive) plat::detail::post({&window, kMsgClose, 0, 0});
        return;
    }
    load_frame(s);
    // The backend runs its own frame too; what its queue holds is the game's
    // own posts, which the recording already has.
    Message ignored;
    while (backend::message_peek(&ignored)) {}
}

// Every data file the game opens: a recording notes what it was, a playback
// of format 2 on finds it next in the recording.
bool file_read(const char* name, std::FILE* file, int64_t size, int error) {
    Session* s = g_session;
    if (s == nullptr || !detail::plain_name(name)) return false;
    if (s->mode == Mode::Record) {
        DataFile read;
        read.name = name;
        if (file != nullptr) {
            detail::measure(file, size, &read);
            std::rewind(file);
        } else {
            // Not there as a regular file, or there but not opened.
            read.unopened = error != ENOENT && error != ENOTDIR && error != ENXIO &&
                            error != EISDIR && error != ELOOP && error != ENAMETOOLONG;
        }
        Event e;
        e.kind = Event::File;
        e.value = uint32_t(s->frame_events.files.size());
        s->frame_events.files.push_back(std::move(read));
        add_event(*s, e);
        return false;
    }
    if (s->mode != Mode::Play || s->replay.header.format < 2) return false;
    const uint32_t at = s->next_event;
    const Event* e = next_is(*s, Event::File);
    if (e == nullptr || s->replay.files[e->value].name != name) {
        s->next_event = at;
        desync_at(
            *s, s->frame,
            std::string("the game opened '") + name + "', the recording has " + next_word(*s));
        return false;
    }
    return s->replay.files[e->value].unopened;
}

void start(std::unique_ptr<Session> session) {
    g_session = session.release();
    plat::detail::set_read_watcher(file_read);
}

std::string write_error(const char* path, int error) {
    return std::string("cannot write the replay '") + path + "': " + file_error_text(error, true);
}

}  // namespace

bool record(const char* path, const std::string& game_version, StateCheck check,
            std::string* error) {
    finish();
    // Only a regular file (a pipe would stop the game until someone reads it),
    // written in binary mode: a replay has the same bytes on every system.
    std::FILE* file = plat::file_open_write(path);
    if (file == nullptr) {
        *error = write_error(path, errno);
        return false;
    }
    auto session = std::make_unique<Session>();
    session->mode = Mode::Record;
    session->check = check;
    session->file = file;
    session->path = path;
    session->header.game_version = game_version;
    start(std::move(session));
    return true;
}

void play(Replay replay, StateCheck check) {
    finish();
    auto session = std::make_unique<Session>();
    session->mode = Mode::Play;
    session->check = check;
    session->replay = std::move(replay);
    session->header = session->replay.header;
    session->frame_index = 0;
    start(std::move(session));
    load_frame(*g_session);
}

Outcome finish() {
    std::unique_ptr<Session> owned(g_session);
    g_session = nullptr;
    plat::detail::set_read_watcher(nullptr);
    Outcome outcome;
    if (!owned) return outcome;
    Session& s = *owned;
    if (s.mode == Mode::Record) {
        write_frame(s);
        write_check(s);
        if (s.file != nullptr) {
            std::fprintf(s.file, "end %" PRIu32 "\n", s.frame);
            check_written(s, true);
        }
        if (s.file != nullptr && std::fclose(s.file) != 0) {
            outcome.message = write_error(s.path.c_str(), errno);
            s.write_failed = true;
        }
        outcome.ok = !s.write_failed;
        return outcome;
    }
    if (s.mode == Mode::Play && frame_done(s)) {
        if (s.frame < s.replay.end_frame) {
            desync_at(s, s.frame,
                      "the game ended, the recording goes on to frame " +
                          std::to_string(s.replay.end_frame));
        } else {
            compare_check(s);
        }
    }
    outcome.ok = s.desync.empty();
    outcome.desync = !outcome.ok;
    outcome.message = s.desync;
    if (outcome.ok && s.replay.cut_short) {
        outcome.cut_short = true;
        outcome.message = "cut short after frame " + std::to_string(s.replay.end_frame) +
                          ": played in step up to there";
    }
    return outcome;
}

void abandon(const char* why) {
    std::unique_ptr<Session> owned(g_session);
    g_session = nullptr;
    plat::detail::set_read_watcher(nullptr);
    if (!owned || owned->mode != Mode::Record || owned->file == nullptr) return;
    // The running frame is not written: it never finished.
    std::fprintf(owned->file, "# %s in frame %" PRIu32 ": the recording ends here\n", why,
                 owned->frame);
    std::fclose(owned->file);
}

const std::string& desync() {
    static const std::string none;
    return g_session != nullptr ? g_session->desync : none;
}

bool active() { return g_session != nullptr; }

uint32_t clock_peek() {
    if (g_session != nullptr && g_session->mode == Mode::Play) return g_session->last_tick;
    return backend::ticks_ms();
}

bool clock_next(uint32_t* clock) {
    const Session* s = g_session;
    if (s == nullptr || s->mode != Mode::Play || s->frame >= s->replay.end_frame) return false;
    const uint32_t next = s->frame + 1;
    const auto& frames = s->replay.frames;
    size_t index = s->frame_index;
    while (index + 1 < frames.size() && frames[index + 1].frame <= next) ++index;
    if (index >= frames.size()) return false;
    const FrameLine& line = frames[index];
    if (line.frame != next && (line.frame > next || line.frame == 0)) return false;
    for (uint32_t i = line.first_event; i < line.first_event + line.event_count; ++i) {
        const Event& e = s->replay.events[i];
        if (e.kind != Event::Tick) continue;
        *clock = e.absolute ? e.value : s->last_tick + e.value;
        return true;
    }
    return false;
}

void note_display_mode(uint32_t width, uint32_t height) {
    if (g_session == nullptr) return;
    g_session->header.mode_width = width;
    g_session->header.mode_height = height;
}

}  // namespace plat::replay

// ---- the public calls ------------------------------------------------------------

namespace plat {

using replay::Event;
using replay::Mode;

uint32_t ticks_ms() {
    replay::Session* s = replay::g_session;
    if (s == nullptr) return backend::ticks_ms();
    uint32_t now;
    if (s->mode == Mode::Play) {
        if (const Event* e = replay::next_is(*s, Event::Tick)) {
            now = e->absolute ? e->value : s->last_tick + e->value;
        } else {
            replay::desync_at(
                *s, s->frame,
                "the game read the clock, the recording has " + replay::next_word(*s));
            now = backend::ticks_ms();
        }
    } else {
        now = backend::ticks_ms();
        if (s->mode == Mode::Record) {
            Event e;
            e.kind = Event::Tick;
            e.absolute = !s->tick_known;
            e.value = s->tick_known ? now - s->last_tick : now;
            replay::add_event(*s, e);
        }
    }
    s->tick_known = true;
    s->last_tick = now;
    return now;
}

bool message_peek(Message* out) {
    replay::Session* s = replay::g_session;
    if (s == nullptr) return backend::message_peek(out);
    if (!s->in_pump) {
        s->in_pump = true;
        replay::begin_frame(*s);
    }
    if (s->mode == Mode::Play) {
        const Event* e = replay::next_is(*s, Event::Message);
        if (e == nullptr) e = replay::next_is(*s, Event::ThreadMessage);
        if (e == nullptr) {
            s->in_pump = false;
            return false;
        }
        *out = {e->kind == Event::Message ? &detail::the_window() : nullptr, e->value,
                static_cast<uintptr_t>(e->wparam), static_cast<intptr_t>(e->lparam)};
        return true;
    }
    if (!backend::message_peek(out)) {
        s->in_pump = false;
        return false;
    }
    if (s->mode == Mode::Record) {
        Event e;
        e.kind = out->window != nullptr ? Event::Message : Event::ThreadMessage;
        e.value = out->id;
        e.wparam = out->wparam;
        e.lparam = out->lparam;
        replay::add_event(*s, e);
    }
    return true;
}

void message_box(Window* owner, const char* text, const char* caption) {
    replay::Session* s = replay::g_session;
    if (s != nullptr) {
        Event e;
        e.kind = Event::Box;
        if (s->mode == Mode::Record) replay::add_event(*s, e);
        if (s->mode == Mode::Play && replay::next_is(*s, Event::Box) == nullptr)
            replay::desync_at(
                *s, s->frame,
                "the game showed a message box, the recording has " + replay::next_word(*s));
    }
    backend::message_box(owner, text, caption);
}

}  // namespace plat

namespace inp {

using plat::replay::Event;
using plat::replay::Mode;

namespace {

// Poll and acquire: the recording keeps every answer other than success.
Result answer(Event::Kind kind, Device* device, Result (*call)(Device*)) {
    plat::replay::Session* s = plat::replay::g_session;
    const plat::replay::DeviceSlot* slot =
        s != nullptr ? plat::replay::slot_of(*s, device) : nullptr;
    if (slot == nullptr) return call(device);
    if (s->mode != Mode::Record) {
        // After a desync the game ends on the input it last had.
        const Event* e =
            s->mode == Mode::Play ? plat::replay::next_is(*s, kind, slot->source) : nullptr;
        return e != nullptr ? e->result : kOk;
    }
    const Result result = call(device);
    if (result != kOk) {
        Event e;
        e.kind = kind;
        e.source = slot->source;
        e.result = result;
        plat::replay::add_event(*s, e);
    }
    return result;
}

}  // namespace

Result input_create_device(Input* input, const Guid& guid, Device** out) {
    const Result result = backend::input_create_device(input, guid, out);
    plat::replay::Session* s = plat::replay::g_session;
    if (s == nullptr || result != kOk || out == nullptr || *out == nullptr) return result;
    const plat::replay::Source source = plat::replay::source_of(guid);
    if (source == plat::replay::Source::Joystick && s->mode == Mode::Record) ++s->header.joysticks;
    // A released device's address may come back for a new one.
    for (int i = 0; i < s->device_count; ++i)
        if (s->devices[i].device == *out) {
            s->devices[i].source = source;
            return result;
        }
    if (s->device_count < plat::replay::kMaxDevices) s->devices[s->device_count++] = {*out, source};
    return result;
}

Result device_acquire(Device* device) {
    return answer(Event::Acquire, device, backend::device_acquire);
}

Result device_poll(Device* device) { return answer(Event::Poll, device, backend::device_poll); }

Result device_get_state(Device* device, uint32_t size, void* data) {
    plat::replay::Session* s = plat::replay::g_session;
    if (s == nullptr) return backend::device_get_state(device, size, data);
    const plat::replay::DeviceSlot* slot = plat::replay::slot_of(*s, device);
    if (slot == nullptr || data == nullptr ||
        size != plat::replay::detail::state_size(slot->source))
        return backend::device_get_state(device, size, data);
    uint8_t* state = s->states[int(slot->source)];
    if (s->mode == Mode::Record) {
        const Result result = backend::device_get_state(device, size, data);
        plat::replay::record_read(*s, slot->source, result, data);
        return result;
    }
    const Event* e =
        s->mode == Mode::Play ? plat::replay::next_is(*s, Event::Read, slot->source) : nullptr;
    if (e != nullptr) {
        if (e->result != kOk) return e->result;
        for (uint32_t i = 0; i < e->change_count; ++i) {
            const plat::replay::Change& c = s->replay.changes[e->first_change + i];
            plat::replay::detail::field_set(slot->source, state, c.field, c.value);
        }
    }
    std::memcpy(data, state, size);
    return kOk;
}

}  // namespace inp
