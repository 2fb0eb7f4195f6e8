#!/usr/bin/env python3
"""The Windows build, `sternhatz.exe` over Win32, Direct3D 9, DirectInput 8 and
DirectSound, under Wine on an X server of its own.

    windows_test.py --bin BUILD-WIN/bin --linux-bin BUILD/bin CASE

scripts/test-windows.sh makes a fresh Wine prefix for the whole run and names
it in WINEPREFIX; each case sets HOME to a folder of its own whose .asoundrc
gives Wine's sound an ALSA device (a null device, or a file that captures what
is played): the machine's own sound settings are never touched. Each case
starts Xvfb through tests/desktop/xvfb-run.sh and learns what happened from the
protocol log, the exit status, standard error, the X server's windows and
screenshots, and replays played back by the Linux headless runner. Input goes
through the X server (xdotool), held long enough for DirectInput's polling.

Prints "1 passed, 0 failed" or the failure and "0 passed, 1 failed".
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))

import desktop_test  # noqa: E402 - the desktop suite's helpers for X, images and the game's files
from desktop_test import (  # noqa: E402
    TITLE, Failure, check, dismiss_box, geometry, quit_by_taps, read_wav, rocket_icons, screenshot, ship_x,
    wait_for, windows_named, xdotool)
from picture import case_picture  # noqa: E402 - the picture comparison, a file of its own

START_TIMEOUT = 60.0  # Wine's first start of Direct3D in a fresh prefix takes a while
HOLD = 0.5  # DirectInput is polled once a frame: a key is held across several frames


def wine_program():
    for name in ("wine", "wine-stable", "/usr/lib/wine/wine64"):
        path = shutil.which(name)
        if path:
            return path
    raise Failure("Wine is not installed (scripts/install-deps.sh --windows-tests)")


def asoundrc(home, capture=None):
    """A private ALSA configuration: the default device discards what is played or writes it to capture."""
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        if capture:
            f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "wav"\n}\n'
                    % capture)
        else:
            f.write("pcm.!default { type null }\n")


def wine_env(home, extra=None):
    check(os.environ.get("WINEPREFIX"), "WINEPREFIX names no prefix: run scripts/test-windows.sh")
    env = dict(os.environ)
    env.update(HOME=home, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", LP_NUM_THREADS="1")
    env.update(extra or {})
    return {k: v for k, v in env.items() if v is not None}


def adapter_line(line):
    """Lines that print the adapter's own answers: its name, its device types (Direct3D 9 also offers REF)
    and what they can do."""
    return "Adapter" in line or "Device [" in line or line.startswith("   -> Device: ")


def compare_logs(windows_log, linux_log):
    a = [line for line in windows_log.splitlines() if not adapter_line(line)]
    b = [line for line in linux_log.splitlines() if not adapter_line(line)]
    for i, (x, y) in enumerate(zip(a, b)):
        check(x == y, "the logs differ at line %d:\n  Windows: %r\n  Linux:   %r" % (i + 1, x, y))
    check(len(a) == len(b), "the logs differ in length: %d and %d lines\n--- Windows\n%s\n--- Linux\n%s"
          % (len(a), len(b), windows_log, linux_log))


class Game(desktop_test.Game):
    """One run of sternhatz.exe (or another program of the build) under Wine in a scratch folder with its
    data files; the log, standard error and the end as in the desktop suite."""

    def __init__(self, bin_dir, env=None, without=(), capture=None, program="sternhatz.exe", args=()):
        self.dir = tempfile.mkdtemp(prefix="sternhatz-windows-")
        for name in os.listdir(bin_dir):
            if name.endswith((".bmp", ".wav", ".txt")) and name != "Protokoll.txt" and name not in without:
                shutil.copy(os.path.join(bin_dir, name), self.dir)
        home = os.path.join(self.dir, "home")
        asoundrc(home, capture)
        self.env = wine_env(home, env)
        self.stderr_path = os.path.join(self.dir, "stderr.txt")
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([wine_program(), os.path.join(bin_dir, program)] + list(args),
                                            cwd=self.dir, env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=err, stderr=err)

    def log(self):
        """The protocol log with its line ends as the Linux build writes them (the tests compare the two)."""
        return super().log().replace("\r\n", "\n")

    def check_line_ends(self):
        """Protokoll.txt is a text file: every line ends in CR LF, as Notepad needs it."""
        raw = super().log()
        check(raw.count("\n") > 0 and raw.count("\n") == raw.count("\r\n"),
              "Protokoll.txt has %d line ends, %d of them CR LF" % (raw.count("\n"), raw.count("\r\n")))

    def window(self):
        def shown():
            check(self.process.poll() is None, "the game ended before its window showed\n" + self.describe())
            return (windows_named(TITLE) or [None])[0]
        return wait_for(shown, START_TIMEOUT, "the game window", step=0.2)

    def wait_exit(self, timeout=60.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within %.0f s\n%s" % (timeout, self.describe()))

    def finish(self):
        super().finish()
        # Wine's server and its helpers belong to this X server: they go with it.
        subprocess.run([shutil.which("wineserver") or shutil.which("wineserver-stable")
                        or "/usr/lib/wine/wineserver64", "-k"], env=self.env, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def hold(window, keys, seconds=HOLD):
    xdotool("windowfocus", "--sync", window)
    for key in keys:
        xdotool("keydown", key)
    time.sleep(seconds)
    for key in keys:
        xdotool("keyup", key)


def start_level_1(window):
    """Once the game runs (three rocket icons), Tab starts level 1 (five); the screen of level 1."""
    wait_for(lambda: rocket_icons(screenshot()) == 3, START_TIMEOUT, "three rocket icons before the first level")
    # The first frames under Wine take up to two seconds each; Tab again does nothing in level 1.
    hold(window, ["Tab"], 2.5)
    return wait_for(lambda: (lambda s: s if rocket_icons(s) == 5 else None)(screenshot()), 30,
                    "the five rocket icons of level 1")


def linux_playback(linux_bin, game_dir, replay):
    """Plays a replay with the Linux headless runner in the game's folder; the log it writes."""
    played = subprocess.run([os.path.join(linux_bin, "sternhatz-headless"), "--dir", game_dir, "--replay", replay],
                            capture_output=True, text=True, timeout=300)
    check(played.returncode == 0, "the Linux playback ended with %d:\n%s" % (played.returncode, played.stderr))
    with open(os.path.join(game_dir, "Protokoll.txt"), "rb") as f:
        return f.read().decode("latin-1")


# ---- the cases ----------------------------------------------------------------

def case_play(bin_dir, linux_bin):
    """Full screen at 1024 x 768; Tab, held arrows, Space and Return play level 1; Escape ends with 0; the
    game, recorded on Windows, plays back under the Linux headless runner in step, with the same log."""
    replay = os.path.join(tempfile.gettempdir(), "windows.replay")
    game = Game(bin_dir, {"STERNHATZ_RECORD": replay})
    try:
        window = game.window()
        wait_for(lambda: geometry(window) == (0, 0, 1024, 768), START_TIMEOUT,
                 "the window to cover the screen (it is %s)" % (geometry(window),))
        x_before = ship_x(start_level_1(window))
        hold(window, ["Right", "space"], 2.0)
        moved = ship_x(screenshot())
        check(moved > x_before + 20, "the ship did not move right: x %.0f then %.0f" % (x_before, moved))
        xdotool("windowfocus", "--sync", window)
        xdotool("keydown", "Return")
        try:
            wait_for(lambda: rocket_icons(screenshot()) < 5, 30, "a rocket icon fewer after Return")
        finally:
            xdotool("keyup", "Return")
        hold(window, ["Escape"], 1.0)
        status = game.wait_exit()
        check(status == 0, "Escape ended the game with status %d\n%s" % (status, game.describe()))
        windows_log = game.log()
        check("Level geladen" in windows_log and windows_log.endswith("Spiel deinitialisiert \n \n"),
              game.describe())
        game.check_line_ends()
        with open(replay) as f:
            text = f.read()
        check("kb:+TAB" in text and "kb:+ESCAPE" in text and "\nend " in text,
              "the recording lacks the keys or its end:\n" + text[:2000])
        compare_logs(windows_log, linux_playback(linux_bin, game.dir, replay))
    finally:
        game.finish()


def case_golden(bin_dir, linux_bin):
    """The golden replay (all three levels) plays to its end in the game itself, over Direct3D 9, and under
    the headless runner built with MinGW: the Windows build computes what the Linux build computed. The two
    run side by side."""
    golden = os.path.join(ROOT, "tests", "replay", "golden.replay")
    runner = Game(bin_dir, program="sternhatz-headless.exe", args=["--replay", golden])
    game = Game(bin_dir, {"STERNHATZ_REPLAY": golden})
    try:
        for played, what in ((runner, "the headless runner's"), (game, "the game's")):
            status = played.wait_exit(600)
            check(status == 0, "%s playback ended with %d:\n%s" % (what, status, played.describe()))
            check(played.log().endswith("Spiel deinitialisiert \n \n"), played.describe())
            played.check_line_ends()
    finally:
        runner.finish()
        game.finish()


def case_missing_file(bin_dir, linux_bin):
    """A missing sound file: the game's message boxes (caption "XXX") come up one after the other, above the
    game; Return dismisses each; the game ends with status 1."""
    game = Game(bin_dir, without=("sound0.wav",))
    boxes = 0
    try:
        while True:
            # Each box is echoed on standard error as it comes up: one more echo is the next box.
            box = wait_for(lambda: game.process.poll() is not None or (
                game.stderr().count("XXX: ") > boxes and (windows_named("XXX") or [None])[0]),
                START_TIMEOUT, 'a message box "XXX" or the end of the game', step=0.2)
            if box is True:
                break
            boxes += 1
            x, y, w, h = geometry(box)
            face = screenshot().crop(x, y, w, h)
            check(sum(1 for i in range(0, len(face.rgb), 3) if face.rgb[i] > 20) > w * h // 2,
                  "the message box is hidden behind the game")
            check(game.process.poll() is None, "the game went on while the box was open")
            echoed = game.stderr().count("XXX: ")
            dismiss_box(box, lambda: game.process.poll() is not None or game.stderr().count("XXX: ") > echoed
                        or box not in windows_named("XXX"))
        status = game.wait_exit()
        check(boxes >= 2, "expected the reader's box and the sound box, saw %d\n%s" % (boxes, game.describe()))
        check(status == 1, "the game ended with status %d after the boxes\n%s" % (status, game.describe()))
        check("XXX: DSound Fehler: xxxDSound_Wave_laden()" in game.stderr(), game.describe())
        check("Spiel_Init: DSound failed \n" in game.log(), game.describe())
    finally:
        game.finish()


def case_window(bin_dir, linux_bin):
    """STERNHATZ_WINDOW=1 on a 1280 x 1024 desktop, a desktop without a 1024 x 768 mode: a 1024 x 768
    window whose game is drawn at 1024 x 768, the frames of a replayed game as the headless runner's."""
    def window_shown(game):
        window = game.window()
        wait_for(lambda: geometry(window)[2:] == (1024, 768), START_TIMEOUT,
                 "a 1024 x 768 window (it is %s)" % (geometry(window),))
        shot = screenshot()
        check(shot.width == 1280 and shot.height == 1024, "the desktop is %dx%d" % (shot.width, shot.height))

    case_picture(bin_dir, linux_bin, Game, check, env={"STERNHATZ_WINDOW": "1"}, frames=(30, 360),
                 while_playing=window_shown)


def case_taps(bin_dir, linux_bin):
    """DirectInput's device state shows only what is down when it is read; the game's taps between two reads
    count all the same, as on the other builds."""
    quit_by_taps(lambda: Game(bin_dir), START_TIMEOUT)


def read_capture(path):
    """ALSA's file device: a WAV header, then 32-bit float samples (its header may say integer PCM)."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:4] == b"RIFF" and b"data" in data, "the capture is not a WAV file")
    fmt = struct.unpack_from("<HHIIHH", data, data.index(b"fmt ") + 8)
    channels, bits = fmt[1], fmt[5]
    samples = data[data.index(b"data") + 8:]
    check(channels == 2, "the capture has %d channels" % channels)
    if bits == 32:
        values = struct.unpack("<%df" % (len(samples) // 4), samples[:len(samples) // 4 * 4])
    else:
        check(bits == 16, "the capture has %d bits" % bits)
        values = [v / 32768 for v in struct.unpack("<%dh" % (len(samples) // 2), samples[:len(samples) // 2 * 2])]
    return values[0::2], values[1::2]


def case_audio(bin_dir, linux_bin):
    """The laser reaches ALSA's file device centred and 12 dB below its file, as the game plays it."""
    capture = os.path.join(tempfile.gettempdir(), "capture.wav")
    game = Game(bin_dir, capture=capture)
    try:
        window = game.window()
        start_level_1(window)
        hold(window, ["space"], 1.0)
        time.sleep(2.0)
        hold(window, ["Escape"], 1.0)
        check(game.wait_exit() == 0, game.describe())
        described = game.describe()
    finally:
        game.finish()
    left, right = read_capture(capture)
    onset = next((i for i, (l, r) in enumerate(zip(left, right)) if abs(l) > 1e-4 or abs(r) > 1e-4), None)
    check(onset is not None, "the capture is silent (%d frames)\n%s" % (len(left), described))
    # The laser alone: its first 0.1 s (the capture's rate is 48 kHz; its timing is not checked).
    span = range(onset, min(onset + 4800, len(left)))
    peak_l = max(abs(left[i]) for i in span)
    peak_r = max(abs(right[i]) for i in span)
    fmt, data = read_wav(os.path.join(bin_dir, "sound0.wav"))
    check(fmt[5] == 16, "sound0.wav has %d bits" % fmt[5])
    peak_file = max(abs(v) for v in struct.unpack("<%dh" % (len(data) // 2), data)) / 32768
    gain = 10 ** (-1200 / 2000)
    check(abs(peak_l - peak_r) <= 0.02 * max(peak_l, peak_r),
          "the laser is not centred: left peak %.4f, right %.4f" % (peak_l, peak_r))
    check(abs(peak_l / peak_file - gain) < 0.05 * gain,
          "the laser plays at gain %.3f, expected %.3f" % (peak_l / peak_file, gain))


def case_imports(bin_dir, linux_bin):
    """Both programs import only DLLs that every Windows has, exactly those docs/windows.md lists: no MinGW
    runtime, no D3DX."""
    expected = {
        "sternhatz.exe": {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "winmm.dll", "d3d9.dll",
                          "dinput8.dll", "dsound.dll"},
        "sternhatz-headless.exe": {"kernel32.dll", "msvcrt.dll"},
    }
    objdump = shutil.which("x86_64-w64-mingw32-objdump")
    check(objdump, "x86_64-w64-mingw32-objdump is missing")
    for program, system in expected.items():
        out = subprocess.run([objdump, "-p", os.path.join(bin_dir, program)], capture_output=True, text=True,
                             check=True, timeout=60).stdout
        dlls = {line.split("DLL Name:")[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line}
        check(dlls == system, "%s imports %s, not %s" % (program, ", ".join(sorted(dlls)), ", ".join(sorted(system))))


CASES = {
    "play": (["1024x768"], case_play),
    "golden": (["1024x768"], case_golden),
    "missing_file": (["1024x768"], case_missing_file),
    "taps": (["1024x768"], case_taps),
    "window": (["1280x1024"], case_window),
    "audio": (["1024x768"], case_audio),
    "imports": ([], case_imports),
    "picture": (["1024x768"], lambda bin_dir, linux_bin: case_picture(bin_dir, linux_bin, Game, check)),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of sternhatz.exe and its data files")
    parser.add_argument("--linux-bin", required=True, help="the folder of the Linux sternhatz-headless")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    screens, run = CASES[args.case]
    if screens and not args.inside:
        command = [os.path.join(ROOT, "tests", "desktop", "xvfb-run.sh")]
        for screen in screens:
            command += ["--screen", screen]
        command += ["--", sys.executable, os.path.abspath(__file__), "--inside", "--bin", args.bin,
                    "--linux-bin", args.linux_bin, args.case]
        sys.exit(subprocess.run(command).returncode)
    tempfile.tempdir = tempfile.mkdtemp(prefix="sternhatz-windows-%s-" % args.case)
    try:
        run(os.path.abspath(args.bin), os.path.abspath(args.linux_bin))
    except Exception as error:  # noqa: BLE001 - every failure is reported the same way
        if not isinstance(error, Failure):
            traceback.print_exc()
        print("%s: FAILED: %s" % (args.case, error))
        print("0 passed, 1 failed")
        sys.exit(1)
    finally:
        shutil.rmtree(tempfile.tempdir, ignore_errors=True)
    print("%s: ok" % args.case)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
