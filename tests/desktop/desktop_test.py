#!/usr/bin/env python3
"""The real game, `sternhatz` over SDL2, on an X server of its own.

    desktop_test.py --bin BUILD/bin CASE

Each case starts Xvfb through xvfb-run.sh (one server per case, so cases may
run side by side), starts the game in a scratch copy of its data files and
learns what happened from the protocol log "Protokoll.txt", the exit status,
standard error, screenshots of the X screen (ImageMagick's `import`) and the
frame the game itself presented (STERNHATZ_DEBUG_FREEZE writes it and keeps it
on the screen). Input goes through the X server (xdotool, XTEST).

Prints "1 passed, 0 failed" or the failure and "0 passed, 1 failed".
"""

import argparse
import ctypes
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "Sternhatz-2D Alpha-Version"
START_TIMEOUT = 30.0  # a sanitizer build on a busy machine starts slowly


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(condition, timeout, what, step=0.05):
    """Polls condition() until it returns something true; fails after timeout."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


# ---- images -----------------------------------------------------------------

class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb  # rgb: bytes, 3 per pixel, top row first

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        return self.rgb[3 * (y * self.width + x0):3 * (y * self.width + x1)]

    def crop(self, x, y, w, h):
        return Image(w, h, b"".join(self.row(y + r, x, x + w) for r in range(h)))

    def black(self, x, y, w, h):
        return all(not any(self.row(y + r, x, x + w)) for r in range(h))


def read_ppm(data):
    # P6, as `import` writes it: header fields separated by whitespace.
    parts = data.split(maxsplit=4)
    check(parts[0] == b"P6", "not a PPM image")
    width, height, maxval = int(parts[1]), int(parts[2]), int(parts[3])
    check(maxval == 255, "PPM with maxval %d" % maxval)
    return Image(width, height, parts[4][:width * height * 3])


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    check(data[:2] == b"BM", "%s is not a BMP file" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    check(bits in (24, 32), "%s: %d bits per pixel" % (path, bits))
    step = bits // 8
    row_bytes = (width * step + 3) & ~3
    rows = []
    for y in range(abs(height)):
        src = y if height < 0 else abs(height) - 1 - y
        raw = data[offset + src * row_bytes: offset + src * row_bytes + width * step]
        out = bytearray(width * 3)
        out[0::3], out[1::3], out[2::3] = raw[2::step], raw[1::step], raw[0::step]
        rows.append(bytes(out))
    return Image(width, abs(height), b"".join(rows))


def screenshot(window="root"):
    data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"],
                          check=True, capture_output=True, timeout=30).stdout
    return read_ppm(data)


def psnr(a, b):
    check((a.width, a.height) == (b.width, b.height), "images of different sizes")
    total = sum((x - y) * (x - y) for x, y in zip(a.rgb, b.rgb))
    return 99.0 if total == 0 else 10 * math.log10(255 * 255 * len(a.rgb) / total)


def differing_pixels(a, b):
    check((a.width, a.height) == (b.width, b.height),
          "sizes differ: %dx%d and %dx%d" % (a.width, a.height, b.width, b.height))
    return sum(1 for i in range(0, len(a.rgb), 3) if a.rgb[i:i + 3] != b.rgb[i:i + 3])


def clusters(flags, min_width):
    """Centres of the runs of true flags at least min_width long."""
    found, start = [], None
    for i, flag in enumerate(list(flags) + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            if i - start >= min_width:
                found.append((start + i - 1) / 2)
            start = None
    return found


def ship_x(image):
    # The player's ship is the only blue thing in the band it flies in, near the bottom.
    band = range(520, 700)
    blue = [any(p[2] > p[0] + 40 for p in (image.pixel(x, y) for y in band)) for x in range(image.width)]
    found = clusters(blue, 8)
    check(len(found) == 1, "expected one ship in the lower band, found %d" % len(found))
    return found[0]


def rocket_icons(image):
    # One icon per rocket on the grey panel at the bottom left: reddish columns.
    band = range(716, 760)
    red = [any(p[0] > p[2] + 40 for p in (image.pixel(x, y) for y in band)) for x in range(0, 340)]
    return len(clusters(red, 3))


# ---- the X server -----------------------------------------------------------

def windows_named(name):
    """Ids of the mapped windows called name (xwininfo lists them all, top-level or not)."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=10).stdout
    ids = []
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("0x") and ('"%s"' % name) in line:
            ids.append(line.split()[0])
    return [i for i in ids if "IsViewable" in subprocess.run(
        ["xwininfo", "-id", i], capture_output=True, text=True, timeout=10).stdout]


def geometry(window):
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, timeout=10).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def xdotool(*args):
    subprocess.run(["xdotool"] + list(args), check=True, timeout=10)


def dismiss_box(box, closed=None, timeout=30):
    """Closes a message box with Return as a player would. A box that has only just been mapped
    may not take the key yet, so the key is pressed again while the box is still there. The next
    box can come back under the same window id (each box has a display connection of its own),
    so a caller that expects more boxes says through closed() how it knows this one went."""
    closed = closed or (lambda: box not in windows_named("XXX"))
    end = time.monotonic() + timeout
    while not closed():
        if time.monotonic() > end:
            raise Failure("timed out after %.0f s waiting for the box to close after Return" % timeout)
        try:
            xdotool("windowfocus", "--sync", box)
            xdotool("key", "Return")
        except subprocess.SubprocessError:
            pass  # the box went away between the look and the key
        try:
            wait_for(closed, 3, "the box to close")
        except Failure:
            pass


def tap(window, key, hold=0.1):
    xdotool("windowfocus", "--sync", window)
    xdotool("keydown", key)
    time.sleep(hold)  # held across a few frames, as a finger would
    xdotool("keyup", key)


def close_window(window):
    """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    display = x11.XOpenDisplay(None)
    check(display, "cannot open the X display")
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = int(window, 16)
    event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    check(x11.XSendEvent(display, event.window, 0, 0, ctypes.byref(event)) != 0, "XSendEvent failed")
    x11.XFlush(display)
    x11.XCloseDisplay(display)


# ---- the game ---------------------------------------------------------------

class Game:
    """One run of the real game in a scratch folder with its data files."""

    def __init__(self, bin_dir, env=None, without=(), audio_file=None, args=(), prefix=()):
        self.dir = tempfile.mkdtemp(prefix="sternhatz-desktop-")
        for name in os.listdir(bin_dir):
            if name.endswith((".bmp", ".wav", ".txt")) and name != "Protokoll.txt" and name not in without:
                shutil.copy(os.path.join(bin_dir, name), self.dir)
        self.env = dict(os.environ)
        self.env.setdefault("SDL_AUDIODRIVER", "dummy")
        if audio_file:
            self.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio_file)
        # Under AddressSanitizer, leak checking at exit stays off for the real game:
        # what it finds is in the system libraries SDL loads and unloads again (D-Bus,
        # Xlib's helpers, Mesa), out of reach of a suppression by name. The headless
        # tests check the game's own memory for leaks.
        self.env["ASAN_OPTIONS"] = (self.env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        self.env.update(env or {})
        self.env = {k: v for k, v in self.env.items() if v is not None}
        self.stderr_path = os.path.join(self.dir, "stderr.txt")
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(list(prefix) + [os.path.join(bin_dir, "sternhatz")] + list(args),
                                            cwd=self.dir, env=self.env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
        self.started = time.monotonic()

    def path(self, name):
        return os.path.join(self.dir, name)

    def log(self):
        try:
            with open(self.path("Protokoll.txt"), "rb") as f:
                return f.read().decode("latin-1")
        except OSError:
            return ""

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def window(self):
        # The log is a buffered file: it is complete only once the game has ended.
        def shown():
            check(self.process.poll() is None, "the game ended before its window showed\n" + self.describe())
            return (windows_named(TITLE) or [None])[0]
        return wait_for(shown, START_TIMEOUT, "the game window")

    def wait_measured(self):
        """Waits until the frame-rate line shows a measured rate: frame 50 has passed."""
        line = screenshot().crop(0, 10, 120, 14)
        wait_for(lambda: screenshot().crop(0, 10, 120, 14).rgb != line.rgb, START_TIMEOUT,
                 "the second frame-rate measurement", step=0.1)

    def wait_exit(self, timeout=30.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within %.0f s" % timeout)

    def finish(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def describe(self):
        return "log:\n%s\nstderr:\n%s" % (self.log(), self.stderr())

    def frozen_frame(self, name="frame.bmp"):
        return read_bmp(wait_for(lambda: os.path.exists(self.path(name)) and self.path(name),
                                 START_TIMEOUT, "the frozen frame"))


def headless_frame(bin_dir, frame, work):
    """The frame the headless runner presents at the same point of a game without input."""
    shot = os.path.join(work, "headless.bmp")
    subprocess.run([os.path.join(bin_dir, "sternhatz-headless"), "--frames", str(frame + 1),
                    "--screenshot", "%d:%s" % (frame, shot)], cwd=work, check=True, timeout=120,
                   stdout=subprocess.DEVNULL)
    return read_bmp(shot)


def freeze_env(frame, name="frame.bmp"):
    return {"STERNHATZ_DEBUG_FREEZE": "%d:%s" % (frame, name)}


# ---- the cases ----------------------------------------------------------------
# Each: (screens, function(bin_dir)).

def case_keys(bin_dir):
    """Tab, the arrow keys, Space and Return reach the game through the X server; Escape ends it with 0."""
    game = Game(bin_dir)
    try:
        window = game.window()
        check(geometry(window) == (0, 0, 1024, 768), "not full screen: %s" % (geometry(window),))
        wait_for(lambda: rocket_icons(screenshot()) == 3, START_TIMEOUT, "three rocket icons before the first level")
        tap(window, "Tab")
        # Level 1 hands out five rockets.
        before = wait_for(lambda: (lambda s: s if rocket_icons(s) == 5 else None)(screenshot()), 20,
                          "the five rocket icons of level 1")
        x_before = ship_x(before)
        tap(window, "Right", hold=0.6)
        tap(window, "space")
        moved = ship_x(screenshot())
        check(moved > x_before + 20, "the ship did not move right: x %.0f then %.0f" % (x_before, moved))
        # Held until it fires: the rocket waits for the player's cadence after the laser.
        xdotool("windowfocus", "--sync", window)
        xdotool("keydown", "Return")
        try:
            wait_for(lambda: rocket_icons(screenshot()) < 5, 20, "a rocket icon fewer after Return")
        finally:
            xdotool("keyup", "Return")
        tap(window, "Escape")
        status = game.wait_exit()
        check(status == 0, "Escape ended the game with status %d" % status)
        log = game.log()
        check("Level geladen" in log and log.endswith("Spiel deinitialisiert \n \n"), game.describe())
    finally:
        game.finish()


def quit_by_taps(start_game, start_timeout=START_TIMEOUT):
    """A tap shorter than a frame counts as held for one frame: Escape pressed and let go at once (a bare
    xdotool key), and a right-button click, each end a running game with 0. start_game() starts one."""
    for what, press in (("an Escape tap", ("key", "Escape")), ("a right-button click", ("click", "3"))):
        game = start_game()
        try:
            window = game.window()
            wait_for(lambda: rocket_icons(screenshot()) == 3, start_timeout, "the game running (three rocket icons)")
            xdotool("windowfocus", "--sync", window)
            xdotool(*press)
            status = game.wait_exit(30)
            check(status == 0, "%s ended the game with status %d\n%s" % (what, status, game.describe()))
        finally:
            game.finish()


def case_taps(bin_dir):
    quit_by_taps(lambda: Game(bin_dir))


def case_replay(bin_dir):
    """A game played with keys through the X server, recorded (STERNHATZ_RECORD), plays back headless in step."""
    replay = os.path.join(tempfile.gettempdir(), "real.replay")
    game = Game(bin_dir, {"STERNHATZ_RECORD": replay})
    try:
        window = game.window()
        tap(window, "Tab", hold=0.2)
        time.sleep(0.5)
        for keys in (["space", "Right"], ["space", "Left"]):
            xdotool("windowfocus", "--sync", window)
            for key in keys:
                xdotool("keydown", key)
            time.sleep(1.0)
            for key in keys:
                xdotool("keyup", key)
        tap(window, "Return", hold=0.2)
        time.sleep(0.5)
        tap(window, "Escape")
        game.wait_exit()
        real_log = game.log()
        check("Level geladen" in real_log and real_log.endswith("Spiel deinitialisiert \n \n"), game.describe())
        with open(replay) as f:
            text = f.read()
        check("kb:+TAB" in text and "kb:+ESCAPE" in text and "\nend " in text,
              "the recording lacks the keys or its end:\n" + text[:2000])
        # The runner plays it in the game's folder, where the recorded data files are.
        played = subprocess.run([os.path.join(bin_dir, "sternhatz-headless"), "--dir", game.dir, "--replay", replay],
                                capture_output=True, text=True, timeout=300)
        check(played.returncode == 0, "playback ended with %d:\n%s" % (played.returncode, played.stderr))
        # The start-up lines name another device; from the first level on the logs agree.
        played_log = game.log()
        first = real_log.find("Level geladen")
        check(played_log[played_log.find("Level geladen"):] == real_log[first:],
              "the logs differ after the first level was loaded:\n--- real\n%s\n--- played\n%s"
              % (real_log[first:], played_log[played_log.find("Level geladen"):]))
    finally:
        game.finish()


def case_close(bin_dir):
    """Closing the window, as a window manager's close button does, ends the game with 0."""
    game = Game(bin_dir)
    try:
        close_window(game.window())
        status = game.wait_exit()
        check(status == 0, "closing the window ended the game with status %d" % status)
        check(game.log().endswith("Spiel deinitialisiert \n \n"), "no orderly shut-down\n" + game.describe())
    finally:
        game.finish()


def read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return ""


def play_back(bin_dir, game, replay):
    """Plays a recording of the game headless in the game's folder: (status, standard error)."""
    played = subprocess.run([os.path.join(bin_dir, "sternhatz-headless"), "--dir", game.dir, "--replay", replay],
                            capture_output=True, text=True, timeout=300)
    return played.returncode, played.stderr


def wait_for_check(game, replay, frame):
    wait_for(lambda: ("\ncheck %d " % frame) in read_text(replay) or game.process.poll() is not None,
             2 * START_TIMEOUT, "the recording's check of frame %d" % frame, step=0.1)
    check(game.process.poll() is None, "the game ended early\n" + game.describe())


def case_signals(bin_dir):
    """SIGTERM, SIGINT and SIGHUP end the game in order, with 0, and its recording plays back whole;
    SIGUSR1, SIGUSR2 and SIGPIPE are ignored."""
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        replay = os.path.join(tempfile.gettempdir(), "%s.replay" % sig.name)
        game = Game(bin_dir, {"STERNHATZ_RECORD": replay})
        try:
            game.window()
            wait_for_check(game, replay, 50)
            if sig == signal.SIGHUP:
                for ignored in (signal.SIGUSR1, signal.SIGUSR2, signal.SIGPIPE):
                    game.process.send_signal(ignored)
                time.sleep(0.5)
                check(game.process.poll() is None, "SIGUSR1, SIGUSR2 or SIGPIPE ended the game\n" + game.describe())
            game.process.send_signal(sig)
            status = game.wait_exit()
            check(status == 0, "%s ended the game with status %d" % (sig.name, status))
            check(game.log().endswith("Spiel deinitialisiert \n \n"), "no orderly shut-down\n" + game.describe())
            played, err = play_back(bin_dir, game, replay)
            check(played == 0, "the recording ended by %s played back with %d:\n%s" % (sig.name, played, err))
        finally:
            game.finish()


def start_xvfb(screen="1024x768"):
    """An X server of the case's own, to be taken away: (process, DISPLAY)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                               "-screen", "0", screen + "x24"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as ready:
        number = ready.readline().strip()
    check(number, "Xvfb did not start")
    return server, ":" + number


def case_display_lost(bin_dir):
    """The X server goes away under a busy game: the game ends as a failure does (status 1, not a signal),
    says so, ends its log at a whole line, and its recording plays back up to its last check."""
    server, display = start_xvfb()
    os.environ["DISPLAY"] = display  # for xdotool and xwininfo
    replay = os.path.join(tempfile.gettempdir(), "lost.replay")
    # The disk driver mixes in a thread of its own, as a sound card's does.
    game = Game(bin_dir, {"DISPLAY": display, "STERNHATZ_RECORD": replay},
                audio_file=os.path.join(tempfile.gettempdir(), "sound.raw"))
    try:
        window = game.window()
        tap(window, "Tab", hold=0.2)
        xdotool("windowfocus", "--sync", window)
        xdotool("keydown", "space")
        wait_for_check(game, replay, 100)
        server.kill()
        server.wait()
        status = game.wait_exit()
        check(status == 1, "the game ended with status %d when its X server went away\n%s" % (status, game.describe()))
        check("sternhatz-2d: the connection to the X server was lost; the game ends" in game.stderr(), game.describe())
        log = game.log()
        check(log.endswith("WinMain: Display verloren \nSpiel deinitialisiert \n \n"), "no shut-down lines\n" + log)
        played, err = play_back(bin_dir, game, replay)
        check(played == 5 and "cut short after frame" in err,
              "the recording played back with %d:\n%s" % (played, err))
    finally:
        game.finish()
        if server.poll() is None:
            server.kill()
            server.wait()


def case_record_targets(bin_dir):
    """A recording target that is no regular file, or cannot be written, is refused at once with a message."""
    work = tempfile.mkdtemp(prefix="sternhatz-targets-")
    pipe = os.path.join(work, "pipe")
    os.mkfifo(pipe)
    folder = os.path.join(work, "folder")
    os.mkdir(folder)
    if os.geteuid() == 0:
        unwritable = "/sys/sternhatz.replay"  # sysfs takes no new files, not even from root
    else:
        locked = os.path.join(work, "locked")
        os.mkdir(locked, 0o500)
        unwritable = os.path.join(locked, "rec.replay")
    for target, message in ((pipe, "not a regular file"), (folder, "it is a folder"),
                            (unwritable, "Permission denied")):
        game = Game(bin_dir, {"STERNHATZ_RECORD": target})
        try:
            status = game.wait_exit(20)
            check(status == 1, "recording into %s: status %d" % (target, status))
            check(("sternhatz-2d: cannot write the replay '%s': %s" % (target, message)) in game.stderr(),
                  "no clear message for %s:\n%s" % (target, game.stderr()))
            check(not os.path.exists(game.path("Protokoll.txt")), "the game started")
        finally:
            game.finish()


def case_focus_lost(bin_dir):
    """A game ended by a lost keyboard (another window took the focus) ends with a failure status,
    and its recording plays back with the same status."""
    replay = os.path.join(tempfile.gettempdir(), "focus.replay")
    game = Game(bin_dir, {"STERNHATZ_RECORD": replay})
    try:
        window = game.window()
        xdotool("windowfocus", "--sync", window)
        other = subprocess.Popen(["xmessage", "-name", "other", "another program"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            xdotool("windowfocus", wait_for(lambda: (windows_named("other") or [None])[0], 10, "another window"))
            # The failed keyboard read says so in a box; Return dismisses it.
            box = wait_for(lambda: (windows_named("XXX") or [None])[0], 20, "the keyboard failure box")
            dismiss_box(box)
            status = game.wait_exit()
        finally:
            other.kill()
            other.wait()
        check(status == 1, "a game ended by a failure exited with %d\n%s" % (status, game.describe()))
        check("WinMain: DI_Update() failed \n" in game.log(), game.describe())
        check("XXX: DInput Fehler KB: GetDState()" in game.stderr(), game.describe())
        played, err = play_back(bin_dir, game, replay)
        check(played == 1 and "the game ended with 1" in err, "the recording played back with %d:\n%s" % (played, err))
    finally:
        game.finish()


def case_pacing(bin_dir):
    """Frames 25 to 49 run at frame rate 0 and speed factor 1: frame 40 equals the headless runner's."""
    game = Game(bin_dir, freeze_env(40))
    try:
        real = game.frozen_frame()
        work = tempfile.mkdtemp(prefix="sternhatz-headless-")
        for name in os.listdir(game.dir):
            if name.endswith((".bmp", ".wav", ".txt")) and name not in ("Protokoll.txt", "frame.bmp", "stderr.txt"):
                shutil.copy(game.path(name), work)
        expected = headless_frame(bin_dir, 40, work)
        wrong = differing_pixels(real, expected)
        check(wrong == 0, "frame 40 differs from the headless runner's in %d pixels "
                          "(stars moved at another speed, or the frame-rate line differs)" % wrong)
    finally:
        game.finish()


def case_pacing_software(bin_dir):
    """SDL's software renderer into a plain window surface does not wait for the display: the game
    then keeps in step with the display's refresh itself instead of running as fast as it can. The
    recording's clock readings say how far apart the frames were."""
    replay = os.path.join(tempfile.gettempdir(), "software.replay")
    game = Game(bin_dir, {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "0",
                          "STERNHATZ_DEBUG_QUIT": "120", "STERNHATZ_RECORD": replay})
    try:
        check(game.wait_exit(60) == 0, game.describe())
        steps = [int(w[2:]) for w in read_text(replay).split() if w.startswith("t+")]
        # Frames without a line of their own repeat the step before: the lines' mean is the frames'.
        check(len(steps) > 20, "too few clock readings in the recording: %d" % len(steps))
        mean = sum(steps[10:]) / len(steps[10:])
        check(mean >= 8, "frames %.1f ms apart: the game ran unthrottled" % mean)
    finally:
        game.finish()


def case_address_limit(bin_dir):
    """Under an address-space limit of 300 MB on a machine without a GPU the game starts and plays
    (it needs a few tens of megabytes), with our own copy into the window and with SDL's software
    renderer: no OpenGL context is made only to ask what draws. A sanitizer build reserves far more
    address space than that for itself and is not run so."""
    if sanitizer_build(bin_dir):
        print("address_limit: not run in a sanitizer build")
        return
    for env in ({}, {"SDL_RENDER_DRIVER": "software"}):
        env = dict(env, STERNHATZ_DEBUG_QUIT="100")
        game = Game(bin_dir, env, args=("--window",), prefix=("prlimit", "--as=%d" % (300 << 20), "--"))
        try:
            status = game.wait_exit(60)
            check(status == 0, "under the limit (%s) the game ended with %d\n%s" % (env, status, game.describe()))
            check("Spiel deinitialisiert" in game.log(), game.describe())
        finally:
            game.finish()


def case_screen_1024x768(bin_dir):
    """On a 1024 x 768 display the screen holds the presented frame exactly."""
    shows_frame(bin_dir, {}, 0, 0, 1024, 768)


def nearest(frame, width, height):
    """frame scaled to width x height, each pixel taking the source pixel under its centre."""
    columns = [min(frame.width - 1, int((x + 0.5) * frame.width / width)) for x in range(width)]
    rows = []
    for y in range(height):
        source = frame.row(min(frame.height - 1, int((y + 0.5) * frame.height / height)))
        rows.append(b"".join(source[3 * c:3 * c + 3] for c in columns))
    return Image(width, height, b"".join(rows))


def letterboxed(screen, frame, x, y, width, height):
    check(screen.black(0, 0, x, screen.height), "the left bar is not black")
    check(screen.black(x + width, 0, screen.width - x - width, screen.height), "the right bar is not black")
    check(screen.black(0, 0, screen.width, y), "the top bar is not black")
    check(screen.black(0, y + height, screen.width, screen.height - y - height), "the bottom bar is not black")
    return screen.crop(x, y, width, height)


def shows_frame(bin_dir, env, x, y, width, height, min_psnr=None, args=()):
    """Freezes frame 30 of a game started with env (and args) and checks the screen: black
    around (x, y, width, height) and the frame scaled there, nearest pixel, exactly
    (or, for SDL's renderers, to min_psnr dB). Returns the game's standard error."""
    game = Game(bin_dir, dict(freeze_env(30), **env), args=args)
    try:
        frame = game.frozen_frame()
        if min_psnr is not None:
            time.sleep(0.2)  # a renderer's last present reaches the server
        picture = letterboxed(screenshot(), frame, x, y, width, height)
        expected = nearest(frame, width, height)
        if min_psnr is None:
            wrong = differing_pixels(picture, expected)
            check(wrong == 0, "the picture differs from the frame scaled to %d x %d in %d pixels"
                  % (width, height, wrong))
        else:
            quality = psnr(picture, expected)
            check(quality > min_psnr, "the picture is not the frame (%.1f dB)" % quality)
        return game.stderr()
    finally:
        game.finish()


def case_letterbox_1280x800(bin_dir):
    """On a 1280 x 800 display the frame fills the height, 4:3 kept, black bars at the sides."""
    shows_frame(bin_dir, {}, 106, 0, 1067, 800)


class BoxNeverShown(Failure):
    pass


def sanitizer_build(bin_dir):
    out = subprocess.run(["ldd", os.path.join(bin_dir, "sternhatz")], capture_output=True, text=True).stdout
    return "libasan" in out


def case_missing_sound(bin_dir):
    """A missing sound1.wav shows its message boxes as windows "XXX" above the game; then a failure status.
    SDL shows a box on X11 from a child process that it forks. In the AddressSanitizer build that
    child has, rarely and only on a loaded machine, hung before its window appeared (the game had
    echoed the box and then waited for it). There the case is run a second time when that happens,
    and says so; the release build gets one try."""
    try:
        missing_sound_once(bin_dir)
    except BoxNeverShown as failure:
        if not sanitizer_build(bin_dir):
            raise
        print("missing_sound: the first box never appeared (%s); trying once more" % str(failure).splitlines()[0])
        missing_sound_once(bin_dir)


def missing_sound_once(bin_dir):
    game = Game(bin_dir, without=("sound1.wav",))
    boxes = 0
    try:
        while True:
            # A box counts once its echo is there: the last one may still be on its way out.
            try:
                box = wait_for(lambda: game.process.poll() is not None or (
                    game.stderr().count("XXX: ") > boxes and (windows_named("XXX") or [None])[0]),
                               START_TIMEOUT, 'a message box "XXX" or the end of the game')
            except Failure as failure:
                never_shown = boxes == 0 and game.stderr().count("XXX: ") > 0
                raise (BoxNeverShown if never_shown else Failure)("%s after %d boxes; windows %s\nstderr:\n%s" % (
                    failure, boxes, windows_named("XXX"), game.stderr()))
            if box is True:
                break
            boxes += 1
            x, y, w, h = geometry(box)
            game_windows = windows_named(TITLE)
            check(game_windows, "the box shows while the game window is not on screen")
            # The box is on top: the screen shows its grey face where the game is black.
            face = screenshot().crop(x, y, w, h)
            grey = sum(1 for i in range(0, len(face.rgb), 3) if face.rgb[i] > 20)
            check(grey > w * h // 2, "the message box is hidden behind the game")
            check(game.process.poll() is None, "the game went on while the box was open")
            # Each box is echoed on standard error before it shows: one more echo is the next box.
            echoed = game.stderr().count("XXX: ")
            dismiss_box(box, lambda: game.process.poll() is not None or game.stderr().count("XXX: ") > echoed
                        or box not in windows_named("XXX"))
        status = game.process.wait()
        check(boxes >= 2, "expected the reader's box and the sound box, saw %d" % boxes)
        check(status != 0, "a game that could not start exited with 0")
        err = game.stderr()
        check(err.count("XXX: ") == boxes, "every box is echoed on standard error:\n" + err)
        check("XXX: DSound Fehler: xxxDSound_Wave_laden()" in err, err)
        check("Spiel_Init: DSound failed \n" in game.log(), game.describe())
    finally:
        game.finish()


def case_signals_during_box(bin_dir):
    """With a failure's message box up (a missing sound), SIGTERM, SIGINT and SIGHUP end the game at
    once with the failure status 1, not a signal, and the box goes with it."""
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        game = Game(bin_dir, without=("sound1.wav",))
        try:
            wait_for(lambda: game.process.poll() is not None or (windows_named("XXX") or [None])[0],
                     START_TIMEOUT, 'the message box "XXX"')
            check(game.process.poll() is None, "the game ended before its box showed\n" + game.describe())
            game.process.send_signal(sig)
            status = game.wait_exit(10)
            check(status == 1, "%s with a box up ended the game with status %d\n%s" % (sig.name, status, game.describe()))
            check("a signal ended the game while a message box was up" in game.stderr(), game.describe())
            wait_for(lambda: not windows_named("XXX"), 10, "the box to go with the game")
        finally:
            game.finish()


def case_no_display(bin_dir):
    """Without a display the game refuses at once, says why, and fails; SDL_VIDEODRIVER=offscreen still runs."""
    game = Game(bin_dir, {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None})
    try:
        status = game.wait_exit(20)
        elapsed = time.monotonic() - game.started
        check(status != 0, "the game without a display exited with 0")
        check(elapsed < 10, "refusing took %.1f s" % elapsed)
        err = game.stderr()
        check("No display found" in err and "SDL_VIDEODRIVER=offscreen" in err, "no clear message:\n" + err)
        check("D3D_Init Fehler: Kein geeignetes Device \n" in game.log(), game.describe())
    finally:
        game.finish()
    game = Game(bin_dir, {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": "offscreen",
                          "STERNHATZ_DEBUG_QUIT": "30"})
    try:
        status = game.wait_exit()
        check(status == 0 and "SPIEL START" in game.log(), "asked-for offscreen run failed\n" + game.describe())
    finally:
        game.finish()


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", "%s is not a WAV file" % path)
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if tag == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", data, at + 8)
        elif tag == b"data":
            samples = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return fmt, samples


def case_audio(bin_dir):
    """Through SDL's disk audio driver: the waiting hunter's first laser, 12 dB below its file."""
    work = tempfile.mkdtemp(prefix="sternhatz-audio-")
    raw = os.path.join(work, "out.raw")
    game = Game(bin_dir, {"STERNHATZ_DEBUG_QUIT": "150"}, audio_file=raw)
    try:
        check(game.wait_exit() == 0, game.describe())
        # The headless runner's mix of the same game: the same sound layer, in virtual time.
        mixed = os.path.join(work, "headless.wav")
        subprocess.run([os.path.join(bin_dir, "sternhatz-headless"), "--dir", game.dir, "--frames", "150",
                        "--audio-out", mixed], check=True, timeout=120, stdout=subprocess.DEVNULL)
    finally:
        game.finish()
    with open(raw, "rb") as f:
        out = f.read()
    played = struct.unpack("<%dh" % (len(out) // 2), out[:len(out) // 2 * 2])
    expected = struct.unpack("<%dh" % (len(read_wav(mixed)[1]) // 2), read_wav(mixed)[1])
    check(any(played), "the disk audio output is silent")
    check(any(expected), "no laser in the headless mix")
    # The first sound of both is the laser, 0.16 s long: compare it sample for sample.
    first_out = next(i for i, v in enumerate(played) if v != 0) & ~1
    first_expected = next(i for i, v in enumerate(expected) if v != 0) & ~1
    length = min(len(played) - first_out, len(expected) - first_expected, 2 * 6600)
    error = max(abs(played[first_out + i] - expected[first_expected + i]) for i in range(length))
    check(error <= 1, "the laser's samples differ from the headless mix by up to %d" % error)
    # Its level: sound slot 0 plays at -1200 hundredths of a decibel, a gain of 10^(-0.6).
    fmt, data = read_wav(os.path.join(bin_dir, "sound0.wav"))
    check(fmt[5] == 16, "sound0.wav has %d bits" % fmt[5])
    laser = struct.unpack("<%dh" % (len(data) // 2), data)
    ratio = max(abs(v) for v in played[first_out:first_out + length]) / max(abs(v) for v in laser)
    gain = 10 ** (-1200 / 2000)
    check(abs(ratio - gain) < 0.01, "the laser plays at gain %.3f, expected %.3f" % (ratio, gain))


def case_window(bin_dir):
    """STERNHATZ_WINDOW=1: a 1024 x 768 window, resizable, the picture letterboxed in the new size."""
    game = Game(bin_dir, {"STERNHATZ_WINDOW": "1"})
    try:
        window = game.window()
        x, y, w, h = geometry(window)
        check((w, h) == (1024, 768), "window of %dx%d" % (w, h))
        check((x, y) != (0, 0) or (w, h) != (1280, 1024), "the window covers the screen")
        xdotool("windowsize", window, "1000", "600")
        wait_for(lambda: geometry(window)[2:] == (1000, 600), 10, "the window to take its new size")

        def letterboxed_now():
            shot = screenshot(window)
            return (shot.width, shot.height) == (1000, 600) and shot.black(0, 0, 100, 600) and \
                shot.black(900, 0, 100, 600) and not shot.black(100, 0, 800, 600)

        wait_for(letterboxed_now, 20, "an 800 x 600 picture with bars in the 1000 x 600 window", step=0.2)
        tap(window, "Escape")
        check(game.wait_exit() == 0, game.describe())
    finally:
        game.finish()


def check_window_fits(window, screen):
    """A --window game on a screen (width, height) of a server without a window manager: the
    window lies on the screen, 1024 x 768 where that fits and else the largest 4:3 size, centred,
    and its picture reaches the bottom (the head-up display's panel is not black)."""
    sw, sh = screen
    x, y, w, h = geometry(window)
    check(x >= 0 and y >= 0 and x + w <= sw and y + h <= sh,
          "a %dx%d window at (%d, %d) on a %dx%d screen" % (w, h, x, y, sw, sh))
    fits = min(1024, sw, sh * 4 // 3) // 4 * 4
    check((w, h) == (fits, fits * 3 // 4), "a %dx%d window on a %dx%d screen" % (w, h, sw, sh))
    check(abs(x - (sw - w) // 2) <= 1 and abs(y - (sh - h) // 2) <= 1, "not centred: (%d, %d)" % (x, y))
    wait_for(lambda: not screenshot(window).black(0, h - h // 40, w, h // 40), 20,
             "the head-up display at the window's bottom", step=0.2)


def wm_class(window):
    """WM_CLASS's two strings, as xprop shows them."""
    out = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True, text=True,
                         timeout=10).stdout
    check("=" in out, "no WM_CLASS: %r" % out)
    return [part.strip().strip('"') for part in out.split("=", 1)[1].split(",")]


def startup_wm_class(desktop_file):
    with open(desktop_file) as f:
        found = [line.split("=", 1)[1].strip() for line in f if line.startswith("StartupWMClass=")]
    check(len(found) == 1, "%s has no StartupWMClass" % desktop_file)
    return found[0]


def case_window_fits(bin_dir):
    """--window on screens of 1366 x 768 and 800 x 600: the window fits, 4:3, centred; its class
    is the menu entry's StartupWMClass."""
    desktop = os.path.join(HERE, "..", "..", "packaging", "sternhatz-2d.desktop")
    for screen in ((1366, 768), (800, 600)):
        server, display = start_xvfb("%dx%d" % screen)
        before = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = display
        game = Game(bin_dir, {"DISPLAY": display}, args=["--window"])
        try:
            window = game.window()
            check_window_fits(window, screen)
            check(wm_class(window) == [startup_wm_class(desktop)] * 2, "WM_CLASS %s" % wm_class(window))
            tap(window, "Escape")
            check(game.wait_exit() == 0, game.describe())
        finally:
            game.finish()
            os.environ["DISPLAY"] = before or ""
            server.kill()
            server.wait()


def case_scale_integer(bin_dir):
    """STERNHATZ_SCALE=integer on 1280 x 800: the frame at 1x, centred, black around it."""
    shows_frame(bin_dir, {"STERNHATZ_SCALE": "integer"}, 128, 16, 1024, 768)


def case_scale_integer_2x(bin_dir):
    """STERNHATZ_SCALE=integer on 2200 x 1600: the frame at 2x, each pixel a 2 x 2 block."""
    shows_frame(bin_dir, {"STERNHATZ_SCALE": "integer"}, 76, 32, 2048, 1536)


def box_average(frame, width, height):
    """frame shrunk by averaging the area each target pixel covers (ImageMagick's -scale)."""
    work = tempfile.mkdtemp(prefix="sternhatz-scale-")
    source = os.path.join(work, "frame.ppm")
    with open(source, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (frame.width, frame.height) + frame.rgb)
    out = subprocess.run(["convert", source, "-scale", "%dx%d!" % (width, height), "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    return read_ppm(out)


def case_scale_smooth(bin_dir):
    """STERNHATZ_SCALE=smooth on 800 x 600: every source pixel counts (area average), so thin text survives."""
    game = Game(bin_dir, dict(freeze_env(30), STERNHATZ_SCALE="smooth"))
    try:
        frame = game.frozen_frame()
        picture = letterboxed(screenshot(), frame, 0, 0, 800, 600)
        reference = box_average(frame, 800, 600)
        smooth = psnr(picture, reference)
        plain = psnr(nearest(frame, 800, 600), reference)
        check(smooth > 40, "smooth picture vs. area average: %.1f dB" % smooth)
        check(smooth > plain + 6, "smooth (%.1f dB) no closer to the area average than plain (%.1f dB)"
              % (smooth, plain))
        # "Framerate 0 fps" at the top left keeps its green strokes.
        text = reference.crop(0, 10, 100, 12)
        shown = picture.crop(0, 10, 100, 12)
        check(psnr(shown, text) > 35, "the frame-rate line is not legible")
    finally:
        game.finish()


def case_display(bin_dir):
    """STERNHATZ_DISPLAY=N picks the display; one that does not exist gives a note and display 0.

    Xvfb offers SDL one display only (its Xinerama heads are not RandR outputs),
    so the choice of another display is not tried here."""
    for value, note in (("0", False), ("7", True), ("first", True)):
        game = Game(bin_dir, {"STERNHATZ_DISPLAY": value})
        try:
            window = game.window()
            check(geometry(window) == (0, 0, 1024, 768), "window at %s, not on display 0" % (geometry(window),))
            tap(window, "Escape")
            check(game.wait_exit() == 0, game.describe())
            said = ("STERNHATZ_DISPLAY=%s: no such display" % value) in game.stderr()
            check(said == note, "STERNHATZ_DISPLAY=%s: note %s expected\n%s" % (value, note, game.stderr()))
        finally:
            game.finish()


def case_bad_settings(bin_dir):
    """Settings the game does not understand are named on standard error and leave the default."""
    err = shows_frame(bin_dir, {"STERNHATZ_SCALE": "huge", "STERNHATZ_WINDOW": "yes"}, 106, 0, 1067, 800)
    check("STERNHATZ_SCALE=huge: not understood" in err and "STERNHATZ_WINDOW=yes: not understood" in err, err)


def case_renderer(bin_dir):
    """With a renderer named through SDL_RENDER_DRIVER the screen still shows the frame, letterboxed."""
    shows_frame(bin_dir, {"SDL_RENDER_DRIVER": "software"}, 106, 0, 1067, 800, min_psnr=25)

def case_options(bin_dir):
    """The command line: --help and --version answer and end; a bad line gets the usage on standard
    error and status 2 before anything starts; the options do what their variables do and win
    over them."""
    usage = "Usage: sternhatz-2d [OPTION]..."
    table = [
        # (arguments, status, standard output starts with, standard error starts with)
        (["--help"], 0, usage, ""),
        (["--window", "--help"], 0, usage, ""),
        (["--version"], 0, "Sternhatz-2D ", ""),
        (["--fullscreen"], 2, "", "sternhatz-2d: unknown option '--fullscreen'\n" + usage),
        (["-w"], 2, "", "sternhatz-2d: unexpected argument '-w'\n" + usage),
        (["level1.txt"], 2, "", "sternhatz-2d: unexpected argument 'level1.txt'\n" + usage),
        (["--scale"], 2, "", "sternhatz-2d: missing value after '--scale'\n" + usage),
        (["--scale", "huge"], 2, "", "sternhatz-2d: --scale takes integer or smooth, not 'huge'\n"),
        (["--display", "-1"], 2, "", "sternhatz-2d: --display takes a display number (0, 1, ...), not '-1'\n"),
        (["--display=x"], 2, "", "sternhatz-2d: --display takes a display number (0, 1, ...), not 'x'\n"),
        (["--record"], 2, "", "sternhatz-2d: missing value after '--record'\n"),
        (["--record="], 2, "", "sternhatz-2d: --record takes a file name, not ''\n"),
        (["--window=1"], 2, "", "sternhatz-2d: no value expected in '--window=1'\n"),
        (["--help", "--bogus"], 2, "", "sternhatz-2d: unknown option '--bogus'\n"),
    ]
    work = tempfile.mkdtemp(prefix="sternhatz-options-")
    for args, status, out, err in table:
        done = subprocess.run([os.path.join(bin_dir, "sternhatz")] + args, cwd=work, capture_output=True,
                              text=True, timeout=30, stdin=subprocess.DEVNULL)
        line = " ".join(args)
        check(done.returncode == status, "%s: status %d, not %d" % (line, done.returncode, status))
        check(done.stdout.startswith(out) and (out or not done.stdout),
              "%s: standard output %r" % (line, done.stdout[:200]))
        check(done.stderr.startswith(err) and (err or not done.stderr),
              "%s: standard error %r" % (line, done.stderr[:200]))
        if status == 2:
            check(usage in done.stderr, "%s: no usage on standard error" % line)
        check(not os.listdir(work), "%s: the game started (it wrote %s)" % (line, os.listdir(work)))

    # --scale beats STERNHATZ_SCALE; a display that is not there gives a note and display 0.
    err = shows_frame(bin_dir, {"STERNHATZ_SCALE": "smooth"}, 128, 16, 1024, 768,
                      args=["--scale", "integer", "--display=7"])
    check("--display 7: no such display (there are 1, counted from 0); display 0" in err, err)

    replay = os.path.join(work, "game.replay")
    game = Game(bin_dir, args=["--window", "--record", replay])
    try:
        window = game.window()
        x, y, w, h = geometry(window)
        check((w, h) == (1024, 768), "--window: a window of %dx%d" % (w, h))
        tap(window, "Escape")
        check(game.wait_exit() == 0, game.describe())
        with open(replay, "rb") as f:
            check(b"\nsternhatz-replay " in f.read(200), "--record wrote no replay")
    finally:
        game.finish()


CASES = {
    "keys": (["1024x768"], case_keys),
    "taps": (["1024x768"], case_taps),
    "close": (["1024x768"], case_close),
    "signals": (["1024x768"], case_signals),
    "display_lost": ([], case_display_lost),
    "record_targets": (["1024x768"], case_record_targets),
    "focus_lost": (["1024x768"], case_focus_lost),
    "pacing": (["1024x768"], case_pacing),
    "pacing_software": (["1024x768"], case_pacing_software),
    "address_limit": (["1024x768"], case_address_limit),
    "screen_1024x768": (["1024x768"], case_screen_1024x768),
    "letterbox_1280x800": (["1280x800"], case_letterbox_1280x800),
    "missing_sound": (["1024x768"], case_missing_sound),
    "signals_during_box": (["1024x768"], case_signals_during_box),
    "no_display": ([], case_no_display),
    "replay": (["1024x768"], case_replay),
    "audio": (["1024x768"], case_audio),
    "window": (["1280x1024"], case_window),
    "window_fits": ([], case_window_fits),
    "scale_integer": (["1280x800"], case_scale_integer),
    "scale_integer_2x": (["2200x1600"], case_scale_integer_2x),
    "scale_smooth": (["800x600"], case_scale_smooth),
    "display": (["1024x768"], case_display),
    "bad_settings": (["1280x800"], case_bad_settings),
    "renderer": (["1280x800"], case_renderer),
    "options": (["1280x800"], case_options),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of sternhatz and its data files")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    screens, run = CASES[args.case]
    if screens and not args.inside:
        command = [os.path.join(HERE, "xvfb-run.sh")]
        for screen in screens:
            command += ["--screen", screen]
        command += ["--", sys.executable, os.path.abspath(__file__), "--inside", "--bin", args.bin, args.case]
        sys.exit(subprocess.run(command).returncode)
    run_case("desktop", args.case, lambda: run(os.path.abspath(args.bin)))


def run_case(suite, case, run):
    """Runs one case, prints how it went and exits 1 when it failed. Every scratch folder of
    the case lives in one, removed at the end."""
    tempfile.tempdir = tempfile.mkdtemp(prefix="sternhatz-%s-%s-" % (suite, case))
    try:
        run()
    except Exception as error:  # noqa: BLE001 - every failure is reported the same way
        if not isinstance(error, Failure):
            traceback.print_exc()
        print("%s: FAILED: %s" % (case, error))
        print("0 passed, 1 failed")
        sys.exit(1)
    finally:
        shutil.rmtree(tempfile.tempdir, ignore_errors=True)
    print("%s: ok" % case)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
