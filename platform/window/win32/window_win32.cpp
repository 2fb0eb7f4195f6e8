// Window services over Win32: the game window is a real window of a
// registered class, its message queue is fed from the thread's messages, the
// tick counter is the multimedia timer's and message boxes are Windows' own.
#include <windows.h>
// mmsystem.h needs windows.h before it.
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>

#include "platform/window/backend.h"
#include "platform/window/win32/win32_window.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

struct State {
    bool class_registered = false;
    bool windowed_known = false;
    bool windowed = false;
    bool focus = false;
    bool timer_period_set = false;
    bool cursor_hidden = false;
};

State& state() {
    static State s;
    return s;
}

// Windows' own messages become the messages the game's window procedure
// knows; the rest take Windows' default way.
LRESULT CALLBACK native_proc(HWND hwnd, UINT id, WPARAM wparam, LPARAM lparam) {
    Window& window = detail::the_window();
    const bool ours = window.alive && window.native == hwnd;
    switch (id) {
        case WM_ACTIVATE: {
            const bool focus = LOWORD(wparam) != WA_INACTIVE;
            state().focus = focus;
            if (ours) detail::post({&window, kMsgActivate, focus ? 1u : 0u, 0});
            break;
        }
        case WM_CLOSE:
            // The game decides: its procedure sees the request at the next pump.
            if (ours) detail::post({&window, kMsgClose, 0, 0});
            return 0;
        case WM_SETCURSOR:
            if (state().cursor_hidden && LOWORD(lparam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_SYSCOMMAND:
            // Neither the screen saver nor the menu key (F10, Alt) interrupts play.
            if ((wparam & 0xFFF0) == SC_SCREENSAVE || (wparam & 0xFFF0) == SC_MONITORPOWER ||
                (wparam & 0xFFF0) == SC_KEYMENU)
                return 0;
            break;
        default: break;
    }
    return DefWindowProcA(hwnd, id, wparam, lparam);
}

}  // namespace

namespace win32 {

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

HWND game_hwnd() { return window_handle(&detail::the_window()); }

HWND window_handle(Window* window) {
    return window != nullptr && window->alive ? static_cast<HWND>(window->native) : nullptr;
}

bool windowed() {
    State& s = state();
    if (!s.windowed_known) {
        s.windowed_known = true;
        s.windowed = detail::window_wanted();
    }
    return s.windowed;
}

bool has_focus() { return game_hwnd() != nullptr && GetForegroundWindow() == game_hwnd(); }

}  // namespace win32

bool window_register_class(const WindowClass& window_class) {
    if (!detail::register_class(window_class)) return false;
    State& s = state();
    if (s.class_registered) return true;
    WNDCLASSEXA native{};
    native.cbSize = sizeof native;
    native.style = window_class.style;
    native.lpfnWndProc = native_proc;
    native.hInstance = win32::instance();
    native.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    native.hIconSm = native.hIcon;
    native.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // Black, not white: the window shows before the first frame is presented
    // (at once in a window, when the device takes it over full screen), and a
    // white one would flash up before the game's black picture.
    native.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    native.lpszClassName = window_class.name;
    s.class_registered = RegisterClassExA(&native) != 0;
    return s.class_registered;
}

Window* window_create(const char* class_name, const char* title, int x, int y, int width,
                      int height) {
    State& s = state();
    if (!s.class_registered) return nullptr;
    const bool windowed = win32::windowed();
    // Full screen: a popup that stays hidden until the device takes it over.
    // In a window: an ordinary one the player can move, shown at once.
    DWORD style = WS_POPUP;
    if (windowed) {
        style = WS_OVERLAPPEDWINDOW;
        RECT r{0, 0, win32::kWindowWidth, win32::kWindowHeight};
        AdjustWindowRect(&r, style, FALSE);
        width = r.right - r.left;
        height = r.bottom - r.top;
        // In the middle of the desktop's work area, its title bar on screen.
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        x = area.left + std::max(0L, (area.right - area.left - width) / 2);
        y = area.top + std::max(0L, (area.bottom - area.top - height) / 2);
    }
    HWND hwnd = CreateWindowExA(0, class_name, title, style, x, y, width, height, nullptr, nullptr,
                                win32::instance(), nullptr);
    if (hwnd == nullptr) {
        std::fprintf(stderr, "CreateWindowEx: error %lu\n", GetLastError());
        return nullptr;
    }
    Window* window = detail::make_window(class_name, hwnd);
    if (window == nullptr) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The tick counter counts every millisecond while the game runs.
    if (!s.timer_period_set) s.timer_period_set = timeBeginPeriod(1) == TIMERR_NOERROR;
    if (windowed) {
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        SetForegroundWindow(hwnd);
    }
    return window;
}

void detail::backend_window_destroyed(Window* window) {
    DestroyWindow(static_cast<HWND>(window->native));
    State& s = state();
    if (s.timer_period_set) timeEndPeriod(1);
    s.timer_period_set = false;
}

void cursor_show(bool show) {
    State& s = state();
    if (s.cursor_hidden == !show) return;
    s.cursor_hidden = !show;
    // ShowCursor counts: hidden while the count is below zero.
    if (show) {
        while (ShowCursor(TRUE) < 0) {}
    } else {
        while (ShowCursor(FALSE) >= 0) {}
    }
}

bool backend::message_peek(Message* out) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return detail::take(out);
}

// Milliseconds since Windows started.
uint32_t backend::ticks_ms() { return timeGetTime(); }

void backend::message_box(Window* owner, const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    // One OK button; in front of everything and with the focus, since the
    // box may come up over a full-screen game whose window has neither.
    MessageBoxA(win32::window_handle(owner), text ? text : "", caption ? caption : "",
                MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace plat
