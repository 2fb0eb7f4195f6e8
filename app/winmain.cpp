#include "app/winmain.h"

#include <cmath>
#include <cstdio>

#include "app/replay_state.h"
#include "app/spiel.h"
#include "base/frame_state.h"
#include "base/log.h"
#include "d3d/d3d_init.h"
#include "d3d/schrift.h"
#include "input/di_update.h"
#include "input/key_flags.h"
#include "render/interface.h"
#include "render/umgebung.h"
#include "render/welt.h"
#include "sim/schuesse.h"

namespace {

FrameEndHook g_frame_end_hook = nullptr;
// Set when the game could not start or a frame failed: the exit status then
// says so, while an orderly end (quit key, closed window) exits with 0.
bool g_failed = false;
void* g_frame_end_context = nullptr;

constexpr uint32_t kClassStyle = 0x0001 | 0x0002;  // redraw on horizontal and vertical resize

// The speed factor is measured every 25 frames: 50 divided by the frame rate
// over that span, so the game keeps its pace at any frame rate.
void Frame_Takt(int& frame_counter, uint32_t frame_start_tick) {
    ++frame_counter;
    if (frame_counter >= 25) {
        frame_counter = 0;
        const uint32_t now = plat::ticks_ms();
        const uint32_t elapsed = now - last_tick;  // unsigned: the tick wrap is harmless
        // 25 frames in 0 ms cannot be measured: show 0 and run at speed 1.
        framerate = elapsed == 0 ? 0 : static_cast<int>(1000.0 / (elapsed / 25.0));
        last_tick = frame_start_tick;
        speed_factor = framerate != 0 ? 50.0f / static_cast<float>(framerate) : 1.0f;
    }
    if (speed_factor < 0.0f || speed_factor > 10.0f || std::isnan(speed_factor))
        speed_factor = 1.0f;
}

// The display went away in the middle of a frame: the game ends as a failure,
// with what of its shut-down works without a display, and its recording
// keeps every frame up to the last one that ended.
void Display_verloren() {
    Spiel_Abbruch("WinMain: Display verloren \n");
    replay_abandon("the display was lost");
}

// A failed step ends the frame and, with it, the game.
void frame_failed(const char* line) {
    log_printf("%s", line);
    quit_flag = 1;
    g_failed = true;
}

}  // namespace

void RunFrame(int& frame_counter) {
    const uint32_t frame_start_tick = plat::ticks_ms();
    d3d_device->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);

    if (DI_Update() != 1) {
        frame_failed("WinMain: DI_Update() failed \n");
        return;
    }

    Spielschritt();
    Frame_Takt(frame_counter, frame_start_tick);

    char framerate_text[64];
    std::snprintf(framerate_text, sizeof framerate_text, "Framerate %d fps", framerate);
    M_T(10, 20, 0, 255, 0, text_surface, framerate_text);

    Umgbng_zeichnen();
    if (Objekte_zeichnen(d3d_device) == 0) {
        frame_failed("WinMain: RunFrame failed \n");
        return;
    }
    Schuesse_bewegen();
    if (Schuesse_zeichnen(d3d_device) == 0) {
        frame_failed("WinMain: RunFrame failed \n");
        return;
    }
    Partikel_zeichnen(d3d_device);
    Interface_zeichnen(d3d_device);
    d3d_device->present(nullptr, nullptr, nullptr, nullptr);

    if (key_flags[kTasteEnde] != 0) quit_flag = 1;
}

namespace {

void frame_end() {
    if (g_frame_end_hook != nullptr) g_frame_end_hook(g_frame_end_context);
}

}  // namespace

void set_frame_end_hook(FrameEndHook hook, void* context) {
    g_frame_end_hook = hook;
    g_frame_end_context = context;
}

intptr_t WndProc(plat::Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == plat::kMsgDestroy) {
        quit_flag = 1;
        plat::message_post_quit(0);
        return 1;
    }
    return plat::window_default_proc(window, message, wparam, lparam);
}

int WinMain(void* instance, void* /*previous_instance*/, char* /*command_line*/,
            int /*show_command*/) {
    const plat::WindowClass window_class{kClassStyle, WndProc, "Klassenname"};
    if (!plat::window_register_class(window_class)) return 1;
    game_window = plat::window_create("Klassenname", "Sternhatz-2D Alpha-Version", 0, 0, 400, 300);
    if (game_window == nullptr) return 1;
    plat::window_on_display_lost(Display_verloren);
    plat::cursor_show(false);

    quit_flag = 0;
    g_failed = Spiel_Init(instance) == 0;
    Umgbng_init();

    plat::Message message{};
    int frame_counter = 0;

    while (quit_flag == 0) {
        while (plat::message_peek(&message)) {
            plat::message_translate(&message);
            plat::message_dispatch(&message);
        }
        RunFrame(frame_counter);
        frame_end();
    }

    Spiel_Deinit();
    return g_failed ? 1 : 0;
}
