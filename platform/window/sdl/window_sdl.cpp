// Window services over SDL2: the game window, its message queue fed from
// SDL's events, the tick counter and message boxes; and how the game meets
// the signals of its system and a display that goes away.
//
// Signals (SDL itself turns SIGINT and SIGTERM into a close of the window):
//   SIGHUP   (the terminal closed) closes the window too: an orderly end, 0
//   SIGPIPE  ignored: a write to a closed pipe or socket fails with EPIPE
//            where it is made (the X connection: see below)
//   SIGUSR1, SIGUSR2  ignored: they mean nothing to the game, and a stray one
//            must not cost a game
//   SIGQUIT  left as it is: it ends at once with a core dump, for a look at
//            a game that hangs; the log and the recording keep what was
//            written (the recording up to its last check)
// While a message box is up, the game waits inside SDL for the box and reads
// no events: then SIGTERM, SIGINT and SIGHUP end the game at once, with the
// failure status (1) the box stands for, and take the box with them.
// When the X server goes away Xlib calls its I/O error handler, whose default
// ends the process with exit() from inside the frame, while the sound thread
// still mixes. Ours ends the game as a failure: see display_lost.
#include <time.h>
#if defined(__unix__)
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>

#include "platform/window/backend.h"
#include "platform/window/sdl/sdl_window.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

constexpr const char* kDesktopName = "sternhatz-2d";

struct State {
    bool focus_known = false;
    bool focus = true;
    Uint8 key_presses[SDL_NUM_SCANCODES] = {};
    Uint32 mouse_presses = 0;
};

State& state() {
    static State s;
    return s;
}

#if defined(__unix__)
volatile sig_atomic_t g_hangup = 0;

void on_hangup(int) { g_hangup = 1; }

// Sets what a signal does, unless the parent made it ignored (nohup).
void on_signal(int signal_number, void (*handler)(int)) {
    struct sigaction now {};
    if (sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
    struct sigaction want {};
    want.sa_handler = handler;
    sigemptyset(&want.sa_mask);
    sigaction(signal_number, &want, nullptr);
}

pid_t g_game_process = 0;

int on_x_io_error(void* /*display*/) {
    // SDL shows a message box from a child process of its own; that child
    // only ends (the game itself meets the lost server at its next call).
    if (getpid() != g_game_process) _exit(1);
    detail::display_lost("the connection to the X server was lost");
}

void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_game_process = getpid();
    on_signal(SIGHUP, on_hangup);
    on_signal(SIGPIPE, SIG_IGN);
    on_signal(SIGUSR1, SIG_IGN);
    on_signal(SIGUSR2, SIG_IGN);
    // SDL loads Xlib itself when it drives an X display; a Wayland or
    // offscreen game has none loaded, and then there is nothing to set.
    if (void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
        using IoErrorHandler = int (*)(void*);
        using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
        if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler")))
            set(on_x_io_error);
        dlclose(x11);  // SDL still holds it
    }
}

bool take_hangup() {
    if (g_hangup == 0) return false;
    g_hangup = 0;
    return true;
}

// Where the kernel lists the child processes of the thread that shows a box:
// SDL shows it from a process of its own, forked from that thread.
char g_box_children[64] = "";

// Only what may run in a signal handler: write, open, read, kill, _exit.
void end_during_box(int) {
    static const char kNote[] =
        "sternhatz-2d: a signal ended the game while a message box was up\n";
    ssize_t unused = write(2, kNote, sizeof kNote - 1);
    (void)unused;
    const int fd = open(g_box_children, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char list[256];
        const ssize_t n = read(fd, list, sizeof list - 1);
        close(fd);
        pid_t pid = 0;
        for (ssize_t i = 0; i < (n > 0 ? n : 0); ++i) {
            if (list[i] >= '0' && list[i] <= '9') {
                pid = pid * 10 + (list[i] - '0');
            } else {
                if (pid > 0) kill(pid, SIGKILL);
                pid = 0;
            }
        }
        if (pid > 0) kill(pid, SIGKILL);
    }
    _exit(1);
}

// Sets end_during_box for the three ending signals while it lives, and puts
// back what was there (SDL's own handlers, or ignored under nohup).
class EndingSignalsDuringBox {
public:
    EndingSignalsDuringBox() {
        std::snprintf(g_box_children, sizeof g_box_children, "/proc/%ld/task/%ld/children",
                      long(getpid()), long(syscall(SYS_gettid)));
        for (int i = 0; i < 3; ++i) {
            set_[i] =
                sigaction(kSignals[i], nullptr, &old_[i]) == 0 && old_[i].sa_handler != SIG_IGN;
            if (!set_[i]) continue;
            struct sigaction want {};
            want.sa_handler = end_during_box;
            sigemptyset(&want.sa_mask);
            sigaction(kSignals[i], &want, nullptr);
        }
    }
    ~EndingSignalsDuringBox() {
        for (int i = 0; i < 3; ++i)
            if (set_[i]) sigaction(kSignals[i], &old_[i], nullptr);
    }
    EndingSignalsDuringBox(const EndingSignalsDuringBox&) = delete;
    EndingSignalsDuringBox& operator=(const EndingSignalsDuringBox&) = delete;

private:
    static constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction old_[3]{};
    bool set_[3] = {};
};
#else
void install_handlers() {}
bool take_hangup() { return false; }
struct EndingSignalsDuringBox {
    EndingSignalsDuringBox() {}
};
#endif

// SDL's events become the messages the game's window procedure knows.
void translate_sdl_events() {
    State& s = state();
    Window* window = &detail::the_window();
    if (take_hangup() && window->alive) detail::post({window, kMsgClose, 0, 0});
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!window->alive) continue;
        switch (event.type) {
            case SDL_QUIT: detail::post({window, kMsgClose, 0, 0}); break;
            case SDL_KEYDOWN:
                if (event.key.keysym.scancode < SDL_NUM_SCANCODES)
                    s.key_presses[event.key.keysym.scancode] = 1;
                break;
            case SDL_MOUSEBUTTONDOWN: s.mouse_presses |= SDL_BUTTON(event.button.button); break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    detail::post({window, kMsgClose, 0, 0});
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    s.focus_known = true;
                    s.focus = true;
                    detail::post({window, kMsgActivate, 1, 0});
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    s.focus_known = true;
                    s.focus = false;
                    detail::post({window, kMsgActivate, 0, 0});
                }
                break;
            default: break;
        }
    }
}

}  // namespace

namespace sdl {

bool ensure_init(Uint32 subsystems) {
    const Uint32 missing = subsystems & ~SDL_WasInit(subsystems);
    if (missing == 0) return true;
    // The window's class on X11 and its app id on Wayland name the menu entry,
    // sternhatz-2d.desktop (its StartupWMClass), so that docks and window
    // switchers show the game's icon. SDL reads them when video starts; one
    // the player set stays.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", kDesktopName, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopName, 0);
    if (SDL_InitSubSystem(missing) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

SDL_Window* sdl_window() {
    const Window& window = detail::the_window();
    return window.alive ? static_cast<SDL_Window*>(window.native) : nullptr;
}

bool has_focus() {
    const State& s = state();
    return !s.focus_known || s.focus;
}

void take_key_presses(Uint8* out) {
    State& s = state();
    std::memcpy(out, s.key_presses, sizeof s.key_presses);
    std::memset(s.key_presses, 0, sizeof s.key_presses);
}

Uint32 take_mouse_presses() {
    const Uint32 presses = state().mouse_presses;
    state().mouse_presses = 0;
    return presses;
}

}  // namespace sdl

bool window_register_class(const WindowClass& window_class) {
    return detail::register_class(window_class);
}

Window* window_create(const char* class_name, const char* title, int x, int y, int width,
                      int height) {
    if (!sdl::ensure_init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return nullptr;
    // A borderless window that stays hidden until the full-screen device takes it.
    SDL_Window* native =
        SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (native == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return nullptr;
    }
    Window* window = detail::make_window(class_name, native);
    if (window == nullptr) SDL_DestroyWindow(native);
    install_handlers();
    return window;
}

void detail::backend_window_destroyed(Window* window) {
    SDL_HideWindow(static_cast<SDL_Window*>(window->native));
}

void cursor_show(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool backend::message_peek(Message* out) {
    if (SDL_WasInit(SDL_INIT_EVENTS)) translate_sdl_events();
    return detail::take(out);
}

// Milliseconds since the machine started, like the tick count of the desktop
// systems the game grew up on: the first frame-rate measurement (frame 25)
// then spans far more than 25 frames, reads 0 fps and keeps the speed factor
// at 1 until the second measurement. The count wraps at 32 bits (49.7 days),
// which the frame pacing takes in its stride.
uint32_t backend::ticks_ms() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void backend::message_box(Window* owner, const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    // A box owned by the game window stays above it, also above a full-screen
    // one, and the call returns once the player has pressed OK (or Return).
    SDL_Window* parent =
        owner != nullptr && owner->alive ? static_cast<SDL_Window*>(owner->native) : nullptr;
    const EndingSignalsDuringBox ending;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", text ? text : "",
                                 parent) != 0)
        std::fprintf(stderr, "The message box above could not be shown (%s); the game goes on.\n",
                     SDL_GetError());
}

}  // namespace plat
