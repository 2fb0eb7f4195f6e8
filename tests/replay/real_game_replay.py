#!/usr/bin/env python3
"""The real game, `sternhatz` over SDL2, recorded and played back headless.

    real_game_replay.py --bin BUILD/bin

Starts an X server of its own (Xvfb), runs the game there with
STERNHATZ_RECORD set, plays it with keys sent through the X server (xdotool,
XTEST): Tab, a while of firing and flying, a rocket, Escape. Then the headless
runner plays the recording back: every check must match (status 0), and the
protocol log must be the same from the first "Level geladen" on (the start-up
lines name another device).

Prints "1 passed, 0 failed" or the failure and "0 passed, 1 failed".
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

TITLE = "Sternhatz-2D Alpha-Version"
START_TIMEOUT = 30.0  # a sanitizer build on a busy machine starts slowly


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(condition, timeout, what, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


def start_xvfb():
    """An X server on a free display; returns (process, display)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                               "-screen", "0", "1024x768x24"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as ready:
        number = ready.readline().strip()
    check(number, "Xvfb did not start")
    return server, ":" + number


def windows_named(name):
    """Ids of the viewable windows called name."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=10).stdout
    ids = [line.split()[0] for line in (l.strip() for l in out.splitlines())
           if line.startswith("0x") and ('"%s"' % name) in line]
    return [i for i in ids if "IsViewable" in subprocess.run(
        ["xwininfo", "-id", i], capture_output=True, text=True, timeout=10).stdout]


def xdotool(*args):
    subprocess.run(["xdotool"] + list(args), check=True, timeout=10)


def hold(keys, seconds):
    """Holds the keys down in the game window (looked up anew: SDL may replace it)."""
    window = wait_for(lambda: (windows_named(TITLE) or [None])[0], 10, "the game window")
    xdotool("windowfocus", "--sync", window)
    for key in keys:
        xdotool("keydown", key)
    time.sleep(seconds)
    for key in keys:
        xdotool("keyup", key)


def from_first_level(log):
    at = log.find("Level geladen")
    check(at >= 0, "no level was loaded:\n" + log)
    return log[at:]


def run(bin_dir):
    work = tempfile.mkdtemp(prefix="sternhatz-replay-")
    server = None
    try:
        for name in os.listdir(bin_dir):
            if name.endswith((".bmp", ".wav", ".txt")) and name != "Protokoll.txt":
                shutil.copy(os.path.join(bin_dir, name), work)
        server, display = start_xvfb()
        os.environ["DISPLAY"] = display  # for xwininfo and xdotool too
        replay = os.path.join(work, "real.replay")
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", STERNHATZ_RECORD=replay)
        with open(os.path.join(work, "stderr.txt"), "wb") as err:
            game = subprocess.Popen([os.path.join(bin_dir, "sternhatz")], cwd=work, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)

        def shown():
            check(game.poll() is None, "the game ended before its window showed")
            return (windows_named(TITLE) or [None])[0]
        wait_for(shown, START_TIMEOUT, "the game window")
        time.sleep(1.0)
        hold(["Tab"], 0.2)
        time.sleep(0.5)
        hold(["space", "Right"], 1.0)
        hold(["space", "Left"], 1.0)
        hold(["Return"], 0.2)
        time.sleep(0.5)
        hold(["Escape"], 0.2)
        try:
            status = game.wait(timeout=30)
        except subprocess.TimeoutExpired:
            game.kill()
            raise Failure("the game did not end after Escape")
        # The exit status is the last message's wparam: 1 after the window got the focus.
        with open(os.path.join(work, "Protokoll.txt"), encoding="latin-1") as f:
            real_log = f.read()
        with open(os.path.join(work, "stderr.txt"), errors="replace") as f:
            check(status in (0, 1) and real_log.endswith("Spiel deinitialisiert \n \n"),
                  "the game ended with %d:\n%s\n%s" % (status, f.read(), real_log))
        with open(replay) as f:
            text = f.read()
        check("kb:+TAB" in text and "kb:+ESCAPE" in text and "\nend " in text,
              "the recording lacks the keys or its end:\n" + text[:2000])

        played = subprocess.run([os.path.join(bin_dir, "sternhatz-headless"), "--dir", work, "--replay", replay],
                                capture_output=True, text=True, timeout=300)
        if played.returncode != 0:
            shutil.copy(replay, os.path.join(tempfile.gettempdir(), "sternhatz-real-game.replay"))
        check(played.returncode == 0, "playback ended with %d:\n%s(the replay is kept as %s)" % (
            played.returncode, played.stderr, os.path.join(tempfile.gettempdir(), "sternhatz-real-game.replay")))
        with open(os.path.join(work, "Protokoll.txt"), encoding="latin-1") as f:
            played_log = f.read()
        check(from_first_level(played_log) == from_first_level(real_log),
              "the logs differ after the first level was loaded:\n--- real\n%s\n--- played\n%s"
              % (from_first_level(real_log), from_first_level(played_log)))
        frames = text.rstrip().rsplit(" ", 1)[-1]
        print("recorded and played back %s frames, %d bytes" % (frames, len(text)))
    finally:
        if server is not None:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args = parser.parse_args()
    try:
        run(os.path.abspath(args.bin))
    except (Failure, subprocess.SubprocessError) as failure:
        print("FAILED: %s" % failure)
        print("0 passed, 1 failed")
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
