// Window services in the browser: the game window is the page's canvas, its
// message queue is fed from the page's events, and every frame's message
// pump hands control back to the browser once (Asyncify), so the game's own
// frame loop runs unchanged. The page (web/shell.js) keeps the keyboard,
// mouse and option state that these calls read.
//
// Page options: virtual-clock=MS runs on a virtual clock that starts at
// 3600000 and advances by MS at every pump, as the headless runner's does;
// frames=N closes the window in frame N's
// pump; pause-at=N stops after frame N until the page is told to go on.
#include <emscripten.h>

#include <cstdio>

#include "platform/window/backend.h"
#include "platform/window/web/web_page.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

EM_JS(int, js_virtual_tick_step, (), { return Module.shell.options.virtualClock; });
EM_JS(int, js_close_at_frame, (), { return Module.shell.options.frames; });
EM_JS(int, js_has_focus, (), { return Module.shell.hasFocus() ? 1 : 0; });
EM_JS(int, js_take_close, (), { return Module.shell.takeClose() ? 1 : 0; });
EM_JS(void, js_take_keys, (uint8_t * out), { Module.shell.takeKeys(HEAPU8, out); });
EM_JS(uint32_t, js_take_mouse_buttons, (), { return Module.shell.takeMouseButtons(); });
EM_JS(void, js_cursor_show, (int show), { Module.shell.showCursor(show != 0); });
EM_JS(void, js_frame_started, (uint32_t frame, double work_ms),
      { Module.shell.frameStarted(frame, work_ms); });
// Hands control back to the browser until the next frame is due (the next
// display refresh, at once on the virtual clock, or when a pause ends).
EM_ASYNC_JS(void, js_wait_frame, (uint32_t frame), { await Module.shell.waitFrame(frame); });
EM_ASYNC_JS(void, js_message_box, (const char* caption, const char* text),
            { await Module.shell.messageBox(UTF8ToString(caption), UTF8ToString(text)); });

// Both clocks read an hour at the start. The page's own clock counts from
// when the page was loaded, and the game starts a few seconds after that:
// its first frame-rate measurement, which spans everything since the count
// began, would read 43 or 8 fps instead of 0 and speed frames 26 to 50 up to
// six times. Counted from an hour before, as a desktop that has been up for
// a while counts, the first measurement reads 0 fps and keeps the speed
// factor at 1 on every start, as on the virtual clock.
constexpr uint32_t kClockStart = 3600000;

struct State {
    bool started = false;
    bool in_pump = false;
    uint32_t frame = 0;
    uint32_t tick_step = 0;        // 0: real clock
    uint32_t ticks = kClockStart;  // the virtual clock
    uint32_t close_at = 0;
    bool focus = true;
    double frame_begin = 0;  // when the frame's work began, in page milliseconds
    web::FrameHook hook = nullptr;
    void* hook_context = nullptr;
};

State& state() {
    static State s;
    return s;
}

void start_up() {
    State& s = state();
    if (s.started) return;
    s.started = true;
    s.tick_step = uint32_t(js_virtual_tick_step());
    s.close_at = uint32_t(js_close_at_frame());
}

// The first peek after the queue ran empty starts a new frame's pump.
void start_frame() {
    State& s = state();
    const double work = s.frame > 0 ? emscripten_get_now() - s.frame_begin : 0.0;
    // The hook runs before the wait, so what the frame just did (a sound it
    // started) goes out without waiting a frame.
    if (s.hook != nullptr) s.hook(s.frame, s.hook_context);
    js_wait_frame(s.frame);
    s.frame_begin = emscripten_get_now();
    ++s.frame;
    s.ticks += s.tick_step;
    js_frame_started(s.frame, work);

    Window& window = detail::the_window();
    if (window.alive && (js_take_close() || (s.close_at != 0 && s.frame == s.close_at)))
        detail::post({&window, kMsgClose, 0, 0});
    const bool focus = js_has_focus() != 0;
    if (focus != s.focus && window.alive) {
        s.focus = focus;
        detail::post({&window, kMsgActivate, focus ? 1u : 0u, 0});
    }
}

}  // namespace

namespace web {

bool has_focus() { return state().focus; }

uint32_t frame() { return state().frame; }

void take_keys(uint8_t* out) { js_take_keys(out); }

uint32_t take_mouse_buttons() { return js_take_mouse_buttons(); }

uint32_t virtual_tick_step() {
    start_up();
    return state().tick_step;
}

void set_frame_hook(FrameHook hook, void* context) {
    state().hook = hook;
    state().hook_context = context;
}

}  // namespace web

bool window_register_class(const WindowClass& window_class) {
    start_up();
    return detail::register_class(window_class);
}

Window* window_create(const char* class_name, const char* /*title*/, int /*x*/, int /*y*/,
                      int /*width*/, int /*height*/) {
    start_up();
    Window* window = detail::make_window(class_name, nullptr);
    if (window != nullptr) state().ticks = kClockStart;
    return window;
}

void detail::backend_window_destroyed(Window*) {}

void cursor_show(bool show) { js_cursor_show(show ? 1 : 0); }

bool backend::message_peek(Message* out) {
    return detail::peek_in_pump(state().in_pump, &start_frame, out);
}

uint32_t backend::ticks_ms() {
    const State& s = state();
    if (s.tick_step != 0) return s.ticks;
    return static_cast<uint32_t>(static_cast<uint64_t>(kClockStart + emscripten_get_now()));
}

void backend::message_box(Window*, const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    js_message_box(caption ? caption : "", text ? text : "");
}

}  // namespace plat
