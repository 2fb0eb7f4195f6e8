/*
 * Turns the command line into an Options by way of one table, whose rows hold both an option's
 * help line and the function that stores its value, so parsing and help read the same list.
 * parse_options fills a local Options row by row, and the caller's copy is written only on
 * success. Rules that involve several options are checked after the last argument, because options
 * may come in any order. Each failure travels up as a text, and the first one ends the reading.
 */
#include "tools/headless/runner_options.h"

#include <cstdlib>

namespace {

// Each reader answers an empty text when it took its value, else what is wrong.
using Problem = std::string;

// Accepts plain decimal digits only, so signs, blanks and hex are refused. The limit of 9 digits
// keeps the largest value, 999999999, below the uint32_t maximum of 4294967295, so the conversion
// cannot overflow. *out stays untouched on failure.
Problem parse_number(const std::string& text, const char* what, uint32_t* out) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::string("bad ") + what + ": '" + text + "'";
    *out = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return {};
}

// "N:FILE"; frames count from 1.
Problem parse_frame_file(const std::string& text, const char* option,
                         std::multimap<uint32_t, std::string>* files) {
    // The first colon splits the text, so the file name may hold more of them: "12:a:b.bmp" means
    // frame 12 and file "a:b.bmp". "12:" is refused for its missing name.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size())
        return std::string(option) + " wants N:FILE, got '" + text + "'";
    uint32_t frame = 0;
    if (Problem p = parse_number(text.substr(0, colon), "frame number", &frame); !p.empty())
        return p;
    if (frame == 0) return std::string(option) + ": frames count from 1, got '" + text + "'";
    // A multimap keeps several files for the same frame, so repeating the option adds to the
    // earlier ones instead of replacing them.
    files->insert({frame, text.substr(colon + 1)});
    return {};
}

Problem parse_modes(const std::string& text, std::vector<gfx::DisplayMode>* out) {
    // Collected apart from *out, so a bad item leaves the old list alone; a second --modes
    // replaces the first list.
    std::vector<gfx::DisplayMode> modes;
    size_t start = 0;
    // The test is <= so that an empty item at the end is still read and refused. "640x480," has
    // size 8 and start becomes 8, which gives an empty item without an 'x'. Without the comma the
    // size is 7, start becomes 8 and the loop ends.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(start, comma - start);
        const size_t x = item.find('x');
        if (x == std::string::npos) return "bad mode '" + item + "', want WxH";
        // Only width and height come from the text; the 60 and the pixel format are the same for
        // every mode.
        gfx::DisplayMode mode{0, 0, 60, gfx::kFmtR5G6B5};
        if (Problem p = parse_number(item.substr(0, x), "mode width", &mode.width); !p.empty())
            return p;
        if (Problem p = parse_number(item.substr(x + 1), "mode height", &mode.height); !p.empty())
            return p;
        modes.push_back(mode);
        start = comma + 1;
    }
    *out = std::move(modes);
    return {};
}

// One row per option: its name, the name of its value (none for a switch),
// its line in --help, and what it does to the options.
struct OptionRow {
    const char* name;
    // Null marks a switch: parse_options then refuses "=value" and leaves the next argument alone.
    const char* value;
    const char* help;
    // A plain function pointer, so the table's lambdas must not capture anything.
    Problem (*apply)(Options& options, const std::string& value);
};

// A new row is enough for parsing and help. An option that contradicts a replay must also be named
// in the conflict list in parse_options.
const OptionRow kOptionTable[] = {
    {"--dir", "DIR", "the game's working directory: data files and Protokoll.txt (default: here)",
     [](Options& o, const std::string& v) {
         o.dir = v;
         return Problem();
     }},
    {"--frames", "N", "the window is closed in frame N, N at least 1 (default 100)",
     [](Options& o, const std::string& v) {
         if (Problem p = parse_number(v, "frame count", &o.frames); !p.empty()) return p;
         return o.frames == 0 ? Problem("--frames must be at least 1") : Problem();
     }},
    {"--tick-ms", "MS", "virtual milliseconds per frame (default 20)",
     [](Options& o, const std::string& v) { return parse_number(v, "tick step", &o.tick_ms); }},
    {"--input", "FILE", "the input script (default: nothing held)",
     [](Options& o, const std::string& v) {
         o.input_file = v;
         return Problem();
     }},
    {"--joystick", nullptr, "attach one game controller",
     [](Options& o, const std::string&) {
         o.joystick = true;
         return Problem();
     }},
    {"--modes", "WxH[,WxH...]", "the display modes the adapter reports",
     [](Options& o, const std::string& v) { return parse_modes(v, &o.modes); }},
    {"--state", "N:FILE", "after frame N, write the game state to FILE (repeatable)",
     [](Options& o, const std::string& v) { return parse_frame_file(v, "--state", &o.states); }},
    {"--screenshot", "N:FILE", "after frame N's present, write the frame as a BMP (repeatable)",
     [](Options& o, const std::string& v) {
         return parse_frame_file(v, "--screenshot", &o.screenshots);
     }},
    {"--audio-out", "FILE", "record all sound played and write it as a WAV at the end",
     [](Options& o, const std::string& v) {
         o.audio_out = v;
         return Problem();
     }},
    {"--record", "FILE", "record the run as a replay (also: STERNHATZ_RECORD=FILE)",
     [](Options& o, const std::string& v) {
         o.replay.record_file = v;
         return Problem();
     }},
    {"--replay", "FILE", "play a replay: its clock, input, controllers, mode and end",
     [](Options& o, const std::string& v) {
         o.replay.replay_file = v;
         return Problem();
     }},
    {"--video", "FILE",
     "with --replay: film it into FILE, .mkv (lossless), .webm (VP9, Opus) or .mp4 (H.264, AAC)",
     [](Options& o, const std::string& v) {
         o.video.path = v;
         return Problem();
     }},
    {"--video-scale", "N", "each game pixel of the video becomes N x N pixels, 1 to 8 (default 1)",
     [](Options& o, const std::string& v) {
         if (Problem p = parse_number(v, "video scale", &o.video.scale); !p.empty()) return p;
         return o.video.scale < 1 || o.video.scale > 8 ? Problem("--video-scale wants 1 to 8")
                                                       : Problem();
     }},
    {"--video-frames", "FIRST:LAST", "film only the game frames FIRST to LAST",
     [](Options& o, const std::string& v) {
         const size_t colon = v.find(':');
         if (colon == std::string::npos) return "--video-frames wants FIRST:LAST, got '" + v + "'";
         if (Problem p = parse_number(v.substr(0, colon), "first frame", &o.video.first);
             !p.empty())
             return p;
         if (Problem p = parse_number(v.substr(colon + 1), "last frame", &o.video.last); !p.empty())
             return p;
         // FIRST >= 1 and LAST >= FIRST together keep LAST above 0 too. "5:5" is valid and means
         // one frame.
         if (o.video.first < 1 || o.video.last < o.video.first)
             return "--video-frames wants 1 <= FIRST <= LAST, got '" + v + "'";
         return Problem();
     }},
    {"--help", nullptr, "print this help and exit",
     [](Options& o, const std::string&) {
         o.help = true;
         return Problem();
     }},
};

}  // namespace

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: sternhatz-headless [OPTION]...\n"
                 "Runs the game without a window, on a virtual clock, with scripted input.\n"
                 "A value follows its option or comes after '=' (--frames=5).\n\n");
    for (const OptionRow& row : kOptionTable) {
        // The name and its value are joined first so that they are padded as one column of 26
        // characters; a longer text would push its help to the right, not be cut.
        const std::string left =
            std::string(row.name) + (row.value ? std::string(" ") + row.value : "");
        std::fprintf(out, "  %-26s %s\n", left.c_str(), row.help);
    }
    std::fprintf(
        out,
        "\nexit status: %d the game ran to its end and every output was written;\n"
        "  %d the game did not start or a frame failed; %d bad command line or input\n"
        "  script, nothing run; %d an output could not be written or its frame never came;\n"
        "  %d a replay departed from its recording; %d a replay without its end line (the\n"
        "  recording game died) played in step up to its last check: \"cut short after\n"
        "  frame N\" on standard error\n",
        kExitOk, kExitGameFailed, kExitUsage, kExitOutputFailed, kExitDesync, kExitCutShort);
}

bool parse_options(int argc, const char* const* argv, const char* record_from_environment,
                   Options* out, std::string* error) {
    Options options;
    bool video_settings = false;  // --video-scale or --video-frames
    // Returns false so that an error exit can store its message and leave in one statement.
    const auto fail = [error](std::string message) {
        *error = std::move(message);
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --name=value or --name value
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        // Without an '=' equals is npos, and substr then yields the whole argument. Only the first
        // '=' splits: "--dir=a=b" gives the name --dir and the value "a=b".
        const std::string name = arg.substr(0, equals);
        const OptionRow* row = nullptr;
        for (const OptionRow& r : kOptionTable)
            if (name == r.name) row = &r;
        // Names must match in full, so abbreviations and stray words without dashes end here as
        // well.
        if (row == nullptr) return fail("unknown option '" + arg + "'");
        std::string value;
        if (row->value == nullptr) {
            if (equals != std::string::npos)
                return fail(name + " takes no value, got '" + arg + "'");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, and ++i keeps the loop from
            // reading it again as an option: "--dir --help" sets the directory to "--help".
            value = argv[++i];
        } else {
            return fail(arg + " needs a value");
        }
        if (Problem p = row->apply(options, value); !p.empty()) return fail(p);
        // Help ends the reading at once, so later arguments and the checks below the loop are
        // skipped. An error before it still wins.
        if (options.help) {
            *out = std::move(options);
            return true;
        }
        // Noted by name, because a given "--video-scale 1" leaves the same value as the default.
        if (name == "--video-scale" || name == "--video-frames") video_settings = true;
        for (const char* conflict : {"--frames", "--input", "--joystick", "--modes", "--record"})
            if (name == conflict) options.replay_conflict = name;
    }
    // Tested only now, since --replay may follow the option it conflicts with. With several
    // conflicts the message names the last one.
    if (!options.replay.replay_file.empty() && !options.replay_conflict.empty())
        return fail(options.replay_conflict +
                    " does not go with --replay, which brings its own frames, "
                    "input, controllers and modes");
    if (options.video.path.empty() && video_settings)
        return fail("--video-scale and --video-frames go with --video FILE");
    if (!options.video.path.empty() && options.replay.replay_file.empty())
        return fail("--video films a replay: it needs --replay FILE");
    // Comes after the conflict check and leaves replay_conflict alone, so a set environment
    // variable never makes --replay fail.
    if (options.replay.record_file.empty() && options.replay.replay_file.empty() &&
        record_from_environment != nullptr)
        options.replay.record_file = record_from_environment;
    *out = std::move(options);
    return true;
}
