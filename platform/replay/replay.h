// Replays: a game recorded as every value it read from outside (each reading
// of the millisecond clock, the keyboard, mouse and controller states as
// read, the window messages the pump handed over, the message boxes shown),
// and played back with that clock and that input, bit for bit.
//
// The shim sits at the platform layer's boundary, in front of every backend:
// it is chosen at start-up (record, play, or nothing at all) and the game code
// does not know about it. Every kCheckEvery frames, and at the end, the
// recording holds a check of the game state, words made by a StateCheck that
// the program hands in; playback compares them and names the first word that
// differs.
//
// The file is text, one item a line, meant to be read and edited:
//
//   sternhatz-replay 2             format version
//   game 0.1.0                     the game's version
//   mode 1024 768                  the display mode the device was created with ("none")
//   joysticks 1                    game controllers the game opened
//   0 file:Bild1.bmp,3126,422a1141 kb.acq!80070005   frame 0: everything read during start-up
//   1 t=3600020 kb:+TAB            frame 1: the clock read 3600020, Tab went down
//   2 t+20 kb:-TAB                 the clock moved on by 20, Tab came up
//   3 t+20                         frames without a line repeat the line before
//   check 50 quit=0 speed=1 ...    the game state after frame 50
//   end 1234                       the last frame; the final check comes before it
//
// The file is written out at every check line, so a game that dies (killed,
// power lost) leaves a recording that ends at a check or after it. Such a
// file, without its end line, plays up to its last complete check and is
// then reported as cut short. Format 1 named the data files in the header
// ("data NAME SIZE CHECKSUM" or "data NAME missing"), taken at start-up; it
// is still read.
//
// Words of a frame line, in the order the game read them:
//   t=V, t+D        a clock reading: V, or D after the previous reading
//   kb, ms, joy     a state read of keyboard, mouse, controller: `:` and the
//                   fields that changed since the device's last read, comma
//                   separated: +NAME (held), -NAME (released), NAME=V; and/or
//                   `!CODE`, the failure it answered (hexadecimal). A read that
//                   answered success with nothing changed has no word.
//                   Keyboard fields are key names (K5A for a code without
//                   one); mouse b0-b3 x y z; controller x y z rx ry rz s0 s1
//                   p0-p3 b0-b31.
//   kb.acq!C, ms.poll!C, ...  an acquire or poll that did not answer success (0)
//   msg:ID[,W,L]    a message to the game window; tmsg: one without a window
//   box             a message box was shown
//   file:NAME,SIZE,CHECKSUM   a data file the game opened for reading, as it
//                   was then (FNV-1a over its bytes); file:NAME,missing when
//                   it was not there as a regular file; file:NAME,unopened
//                   when opening it failed otherwise (too many open files, no
//                   permission): the playback's open fails too
// Blank lines and lines starting with # are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::replay {

constexpr uint32_t kFormatVersion = 2;
constexpr uint32_t kOldestFormat = 1;  // the oldest format still read
constexpr uint32_t kCheckEvery = 50;
// A replay file larger than this is refused before it is read.
constexpr uint64_t kMaxFileBytes = 256u << 20;

// Appends the words of a state check, "name=value" separated by single blanks.
// It must read only game state, never the clock or the input devices.
using StateCheck = void (*)(std::string* words);

struct DataFile {
    std::string name;
    bool present = false;
    // Not opened, though it may have been there (too many open files, no
    // permission): a playback fails the open too and compares nothing.
    bool unopened = false;
    uint64_t size = 0;
    uint32_t checksum = 0;  // FNV-1a over the whole file
};

struct Header {
    uint32_t format = kFormatVersion;
    std::string game_version;
    std::vector<DataFile> data;
    uint32_t mode_width = 0;  // 0: no device was created
    uint32_t mode_height = 0;
    uint32_t joysticks = 0;
};

enum class Source : uint8_t { Keyboard, Mouse, Joystick };

struct Event {
    enum Kind : uint8_t { Tick, Read, Poll, Acquire, Message, ThreadMessage, Box, File };
    Kind kind = Tick;
    Source source = Source::Keyboard;  // Read, Poll, Acquire
    bool absolute = false;             // Tick: value is the reading, not the step
    int32_t result = 0;                // Read, Poll, Acquire
    uint32_t value = 0;   // Tick: reading or step; messages: the id; File: into Replay::files
    uint64_t wparam = 0;  // messages
    int64_t lparam = 0;
    uint32_t first_change = 0;  // Read: its changes in Replay::changes
    uint32_t change_count = 0;
};

struct Change {
    uint16_t field;  // scan code; mouse and controller fields by their index
    int64_t value;
};

struct FrameLine {
    uint32_t frame;
    uint32_t first_event;
    uint32_t event_count;
};

struct Check {
    uint32_t frame;
    std::string words;
};

struct Replay {
    Header header;
    std::vector<FrameLine> frames;  // ascending frame numbers
    std::vector<Event> events;
    std::vector<Change> changes;
    std::vector<Check> checks;    // ascending frame numbers
    std::vector<DataFile> files;  // the files of the File events
    uint32_t end_frame = 0;       // a cut-short file: its last complete check
    bool cut_short = false;       // the file ends without its end line
};

// Reads a replay; false with a one-line *error naming the line at fault
// (an offending text is quoted up to about 80 characters). A file without
// its end line is read up to its last complete check line, and is refused
// only when there is none.
bool parse(std::string_view text, Replay* out, std::string* error);

// 'text' as an error message quotes it: cut to its first 60 characters.
std::string quoted(std::string_view text);
bool load(const char* path, Replay* out, std::string* error);

// One event as a frame line writes it.
std::string format_event(const Replay& replay, const Event& event);

// Size and checksum of a regular file in the working directory.
DataFile data_file(const std::string& name);

// Compares the recording with this game: false with *error when the game's
// version or a data file differs, when a data file changed during the
// recording, or when a format-1 header does not name every one of
// startup_files (the files every game reads at start-up).
bool verify(const Replay& replay, const std::string& game_version,
            const std::vector<std::string>& startup_files, std::string* error);

// Records from now on into path (created or emptied). False with *error when
// the file cannot be opened or is not a regular file (a pipe, a device, a
// folder): nothing waits for a reader. A write that fails later is reported
// on standard error at once, with its reason, and the recording stops there.
bool record(const char* path, const std::string& game_version, StateCheck check,
            std::string* error);

// Plays the replay from now on: the clock, the input and the window messages
// come from it.
void play(Replay replay, StateCheck check);

struct Outcome {
    bool ok = true;
    bool desync = false;     // the playback departed from its recording
    bool cut_short = false;  // a cut-short file played in step up to its last check
    std::string message;     // "desync at frame N: ...", "... cut short after frame N", or
                             // a write failure (empty when it was reported as it happened)
};

// Ends what record or play began: a recording gets its last check and its end
// line and is closed; a playback compares its last check and its length.
// Afterwards nothing is recorded or played. Nothing to end: ok.
Outcome finish();

// Ends a recording that cannot be finished (the game is dying): what was
// recorded up to the running frame is written out, with a comment naming
// why, and no end line, so that it plays as a cut-short file. Nothing else
// runs: a no-op.
void abandon(const char* why);

// The first desync of the running playback, if any (empty while in step).
const std::string& desync();

// Whether recording or playback is running.
bool active();

// The clock as the game saw it last, read without being recorded: for
// tools that show the state of a frame.
uint32_t clock_peek();

// In playback, between frames: the clock's first reading in the recording's
// next frame, not yet read (tools that follow the recorded time, such as the
// runner's video, know by it how long the frame just shown lasts). False when
// there is no next frame or it reads no clock.
bool clock_next(uint32_t* clock);

}  // namespace plat::replay
