// Control of the headless backend, for tests, benchmarks, fuzz targets and the
// headless runner: one configuration for every area (window and clock,
// graphics, input), one reset, and what each area recorded.
//
// A frame is one message pump: the first message_peek after the queue ran
// empty starts the next frame, advances the virtual clock and runs the frame
// hooks. The headless sound output mixes tick_step milliseconds of sound in
// every frame's pump (882 frames at 44100 Hz for 20 ms), from the moment the
// sound object is created until it is released, and keeps what it mixed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"

namespace plat::headless {

// ---- configuration -----------------------------------------------------------

struct WindowConfig {
    bool fail_register = false;
    bool fail_create = false;
    uint32_t tick_start = 3600000;  // the tick counter before the first frame
    uint32_t tick_step = 20;        // added at the start of every frame's pump
    uint32_t close_at_frame = 0;    // the player closes the window in this frame's pump; 0 never
};

struct AdapterConfig {
    std::string description = "Headless";
    // Reported as the adapter's 16-bit R5G6B5 modes, in this order.
    std::vector<gfx::DisplayMode> modes = {{640, 480, 60, gfx::kFmtR5G6B5},
                                           {800, 600, 60, gfx::kFmtR5G6B5},
                                           {1024, 768, 60, gfx::kFmtR5G6B5}};
    uint32_t hal_caps = 0;  // no hardware transform and lighting, no pure device
    uint32_t ref_caps = 0;
    bool hal_device_type_ok = true;
    bool ref_device_type_ok = false;
    // Depth formats that pass both the format check and the match check.
    std::vector<gfx::Format> depth_formats = {gfx::kFmtD16,   gfx::kFmtD15S1,   gfx::kFmtD24X8,
                                              gfx::kFmtD24S8, gfx::kFmtD24X4S4, gfx::kFmtD32};
    bool hal_depth_ok = true;  // false: every depth format fails for the HAL device
};

struct GraphicsConfig {
    bool fail_create = false;         // the graphics object cannot be created
    bool fail_create_device = false;  // device creation fails
    std::vector<AdapterConfig> adapters = {AdapterConfig{}};
};

struct InputConfig {
    // Game controllers attached (0: none). They are enumerated in index
    // order; all of them report the held controller values.
    uint32_t controllers = 0;
};

struct AudioConfig {
    // Whether the sound output keeps what it mixes (audio_capture()). Off,
    // nothing is kept and the voices only move on, in no time however long
    // the frames are.
    bool capture = false;
    // Whether every frame's pump mixes tick_step milliseconds. Off, sound is
    // mixed only by mix_ms and mix_frames (the runner's video mixes by the
    // recorded clock).
    bool pump_mixes = true;
};

struct Config {
    WindowConfig window;
    GraphicsConfig graphics;
    InputConfig input;
    AudioConfig audio;
};

Config& config();

// Everything back to the start: the default configuration, no window, empty
// queue, frame 0, no frame hooks, focus on, no message boxes; nothing held,
// no input failures, input counters zero and every input object freed (so
// handles from before are dead); no frame presented; an empty sound capture;
// no fault of the shared graphics and sound code (gfx::faults(),
// snd::faults()); and no allocation limit (plat::allocation_limit()).
void reset();

// ---- window and clock -----------------------------------------------------------

// The frame whose pump ran last (1 for the first frame of the loop), 0 before.
uint32_t frame();

// Called at the start of each frame's pump, after the clock advanced.
using FrameHook = void (*)(uint32_t frame, void* context);
// At most 16 hooks at a time; false, with the hook not added, beyond that.
bool add_frame_hook(FrameHook hook, void* context);
// Removes the hook added with the same function and context, if any.
void remove_frame_hook(FrameHook hook, void* context);

// Every message box shown so far, as "CAPTION: TEXT".
const std::vector<std::string>& message_boxes();
// Also echo each message box to standard error (the runner does).
void set_message_boxes_to_stderr(bool on);

// Whether the game window has the input focus (on by default). Input devices
// lose their acquisition when it goes.
bool has_focus();
void set_focus(bool focus);

// ---- graphics -------------------------------------------------------------------

// The adapter number and device type of the last device created.
uint32_t last_device_adapter();
gfx::DeviceType last_device_type();

// The last presented frame, R5G6B5, rows packed from the top; empty before
// the first present.
const std::vector<uint16_t>& frame_pixels();
uint32_t frame_width();
uint32_t frame_height();
// Number of presents since the last reset.
uint64_t present_count();

// Writes the last presented frame as an uncompressed 24-bit BMP, each channel
// widened by repeating its top bits. False (and a message on standard error)
// when there is no frame yet or the file cannot be written.
bool write_frame_bmp(const char* path);

// ---- input ----------------------------------------------------------------------

// What the player holds right now: the scripted input, which is all the
// headless devices report. The reset releases everything.
using inp::held_input;
using inp::HeldInput;

// The instance GUID of controller index.
inp::Guid controller_guid(uint32_t index);

// A call that can be made to fail.
enum class InputTarget : uint8_t { Object, Keyboard, Mouse, Joystick };
enum class InputCall : uint8_t {
    Create,        // input_create (target Object)
    EnumDevices,   // input_enum_devices (target Object)
    CreateDevice,  // input_create_device, by the device it would make
    SetDataFormat,
    SetCooperativeLevel,
    SetProperty,
    Acquire,
    Unacquire,
    Poll,
    GetState,
};

// The matching calls after the first `skip` answer `code` instead of doing
// their work, `times` times; calls count from the moment the failure is
// added. When several failures are due, the one added first answers. An
// injected kErrInputLost on Poll or GetState takes the acquisition away, as a
// real loss would.
struct InputFailure {
    InputTarget target;
    InputCall call;
    inp::Result code = inp::kErrFail;
    uint32_t skip = 0;
    uint32_t times = UINT32_MAX;
};
void add_input_failure(const InputFailure& failure);

// How often the call was made to the target since the last reset (failed
// calls count too).
uint32_t input_calls(InputTarget target, InputCall call);

// Objects created and not yet released (input objects and devices).
uint32_t live_input_objects();
// Calls made with a handle that had already been released; always 0 in a
// sound program.
uint32_t stale_input_calls();

// The cooperative-level flags last set on the live device of that kind, 0
// when there is none.
uint32_t cooperative_flags(InputTarget target);

// ---- sound ----------------------------------------------------------------------

// Everything mixed since the last reset while config().audio.capture was on,
// 16-bit stereo at 44100 Hz, interleaved left, right. Recording stops after
// kMaxCaptureFrames; mixing goes on.
const std::vector<int16_t>& audio_capture();
constexpr uint32_t kMaxCaptureFrames = 44100u * 60u * 10u;  // ten minutes

// Writes the capture as a 16-bit stereo 44100 Hz WAV file. False (and no
// file) when it cannot be written.
bool write_audio_capture_wav(const char* path);

// Mixes ms milliseconds now, as a frame's pump does; does nothing while no
// sound object exists. For tests that run the mixer without a frame loop.
void mix_ms(uint32_t ms);

// Mixes exactly frames frames now (same conditions as mix_ms).
void mix_frames(uint64_t frames);

// Sees everything mixed from now on, as it is mixed (16-bit stereo at
// 44100 Hz, interleaved), whether or not it is captured too; null removes it.
// The reset removes it.
using AudioTap = void (*)(const int16_t* samples, uint32_t frames, void* context);
void set_audio_tap(AudioTap tap, void* context);

// Whether a sound object (an open output) exists.
bool audio_output_open();

// ---- inside the backend: each area's part of reset() -----------------------------
namespace detail {
void reset_window();
void reset_graphics();
void reset_frame_capture();
void reset_input();
void reset_audio_capture();
}  // namespace detail

}  // namespace plat::headless
