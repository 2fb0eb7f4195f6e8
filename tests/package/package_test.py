#!/usr/bin/env python3
"""The game as players get it: the Debian package in a clean Debian 12, and the portable archive.

    package_test.py --packages DIR [--root-tar FILE] CASE

DIR holds what scripts/package.sh made (the .deb and the .tar.gz). Each case
runs under an X server of its own (tests/desktop/xvfb-run.sh) and plays a
short game through it with xdotool, as tests/desktop does:

  installed  the .deb installed with apt into a fresh copy of a minimal
             Debian 12 root (FILE, made by mmdebstrap; apt pulls the
             dependencies from the package registry), where the game is
             started as a player would start it; then a level of the
             player's own in the player's folder; then apt remove.
  portable   the .tar.gz unpacked into a path with spaces, started from
             there with a player's folder whose path has spaces too.

Prints "1 passed, 0 failed" or the failure and "0 passed, 1 failed".
"""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "desktop"))
from desktop_test import (START_TIMEOUT, TITLE, Failure, check, check_window_fits,  # noqa: E402
                          rocket_icons, run_case, screenshot, start_xvfb, startup_wm_class, tap,
                          wait_for, windows_named, wm_class, xdotool)

# A level of the player's own: two rockets instead of level 1's five, and a
# hunter at a place no shipped level uses.
OWN_LEVEL = "2,2,1\n1\n\n1\n0,0,5\n100\n0\n\n2\n7.5,0,-20\n10\n0.1\n\n"
OWN_HUNTER = "2:7.500000,0.000000,-20.000000"
LOG_END = "Spiel deinitialisiert \n \n"


def run(command, timeout=600, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)
    check(result.returncode == 0, "%s ended with %d:\n%s%s" % (
        " ".join(command), result.returncode, result.stdout[-3000:], result.stderr[-3000:]))
    return result.stdout


def play(command, env, log_path, rockets):
    """Starts the game, waits for its window, starts level 1 (which hands out `rockets`), moves,
    fires a laser and a rocket, and ends with Escape. Returns the protocol log."""
    err = tempfile.NamedTemporaryFile(prefix="stderr-", delete=False)
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=err)

    def describe():
        with open(err.name, "rb") as f:
            return "stderr:\n" + f.read().decode("utf-8", "replace")
    try:
        def shown():
            check(process.poll() is None, "the game ended before its window showed\n" + describe())
            return (windows_named(TITLE) or [None])[0]
        window = wait_for(shown, START_TIMEOUT, "the game window")
        wait_for(lambda: rocket_icons(screenshot()) == 3, START_TIMEOUT,
                 "three rocket icons before the first level")
        tap(window, "Tab")
        wait_for(lambda: rocket_icons(screenshot()) == rockets, 20,
                 "the %d rocket icons of level 1" % rockets)
        tap(window, "Right", hold=0.4)
        tap(window, "space")
        xdotool("windowfocus", "--sync", window)
        xdotool("keydown", "Return")
        try:
            wait_for(lambda: rocket_icons(screenshot()) < rockets, 20, "a rocket icon fewer after Return")
        finally:
            xdotool("keyup", "Return")
        tap(window, "Escape")
        try:
            status = process.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within 30 s after Escape")
        check(status == 0, "Escape ended the game with status %d\n%s" % (status, describe()))
        check(os.path.isfile(log_path), "no Protokoll.txt at %s" % log_path)
        with open(log_path, "rb") as f:
            log = f.read().decode("latin-1")
        check("Level geladen" in log and log.endswith(LOG_END), "the log:\n" + log)
        return log
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        os.unlink(err.name)


def only(pattern):
    found = glob.glob(pattern)
    check(len(found) == 1, "expected one %s, found %s" % (pattern, found))
    return found[0]


# ---- the package in a clean Debian 12 -------------------------------------------

class Root:
    """A fresh copy of the cached root. Commands run inside it through chroot, in a mount
    namespace of their own, so its /dev and /proc disappear with them. The game reaches the
    test's X server through the server's abstract socket, which needs no mount."""

    def __init__(self, tarball):
        self.dir = tempfile.mkdtemp(prefix="root-")
        run(["tar", "-C", self.dir, "-xf", tarball])

    def path(self, inside):
        return os.path.join(self.dir, inside.lstrip("/"))

    def command(self, shell, user=None):
        chroot = ["chroot"] + (["--userspec=%s" % user] if user else []) + [self.dir, "/bin/sh", "-c", shell]
        mounts = 'mount --rbind /dev "$1/dev" && mount -t proc proc "$1/proc" && shift && exec "$@"'
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c", mounts, "sh", self.dir] + chroot

    def sh(self, shell, timeout=600):
        return run(self.command(shell), timeout=timeout)

    def files(self):
        """Every path of the root outside the places apt, dpkg and the players change."""
        skip = ("proc", "dev", "sys", "run", "tmp", "home", "root", "var/lib/dpkg", "var/lib/apt",
                "var/cache", "var/log")
        found = set()
        for top, dirs, names in os.walk(self.dir):
            rel = os.path.relpath(top, self.dir)
            if rel == ".":
                rel = ""
            dirs[:] = [d for d in dirs if os.path.join(rel, d) not in skip]
            for name in dirs + names:
                found.add("/" + os.path.join(rel, name))
        return found

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def windowed(root, env, user_env):
    """--window on screens of 1366 x 768 and 800 x 600: the window fits, 4:3, centred; its
    WM_CLASS is the installed menu entry's StartupWMClass."""
    wanted = startup_wm_class(root.path("/usr/share/applications/sternhatz-2d.desktop"))
    for screen in ((1366, 768), (800, 600)):
        server, display = start_xvfb("%dx%d" % screen)
        before = os.environ["DISPLAY"]
        os.environ["DISPLAY"] = display
        process = subprocess.Popen(root.command("env %s sternhatz-2d --window" % user_env, user="1000:1000"),
                                   env=dict(env, DISPLAY=display), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = wait_for(lambda: (windows_named(TITLE) or [None])[0], START_TIMEOUT, "the window")
            check_window_fits(window, screen)
            check(wm_class(window) == [wanted, wanted], "WM_CLASS %s, the menu entry's %s" % (wm_class(window), wanted))
            tap(window, "Escape")
            check(process.wait(30) == 0, "Escape ended the windowed game with a failure")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            os.environ["DISPLAY"] = before
            server.kill()
            server.wait()
    print("the window fits 1366x768 and 800x600; WM_CLASS is %s" % wanted)


def no_audio(root, env, user_env):
    """Without an audio device (the root has none): the game's own box, and one plain line on
    standard error that says so and how to play without sound."""
    # On an X server of its own, which takes the box (and SDL's process that shows it) away.
    server, display = start_xvfb()
    err = tempfile.NamedTemporaryFile(prefix="stderr-", delete=False)
    process = subprocess.Popen(root.command("env %s sternhatz-2d --window" % user_env, user="1000:1000"),
                               env={k: v for k, v in dict(env, DISPLAY=display).items() if k != "SDL_AUDIODRIVER"},
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                               start_new_session=True)

    def said():
        with open(err.name, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        return "DSound Fehler: DirectSoundCreate()" in text and text
    try:
        text = wait_for(said, START_TIMEOUT, "the sound failure on standard error")
        line = [ln for ln in text.splitlines() if ln.startswith("No audio device was found")]
        check(len(line) == 1 and "SDL_AUDIODRIVER=dummy plays without sound" in line[0], text)
        print("without an audio device: " + line[0])
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        server.kill()
        server.wait()
        os.unlink(err.name)


def case_installed(packages, root_tar):
    deb = only(os.path.join(packages, "sternhatz-2d_*_*.deb"))
    version = os.path.basename(deb).split("_")[1]
    root = Root(root_tar)
    try:
        shutil.copy(deb, root.path("/tmp/"))
        started = time.monotonic()
        # The portable archive in the clean root, which has no SDL 2: the launcher names it.
        tarball = only(os.path.join(packages, "sternhatz-2d-*-linux-*.tar.gz"))
        run(["tar", "-C", root.path("/opt"), "-xzf", tarball])
        portable = "/opt/%s/sternhatz-2d" % os.path.basename(tarball)[:-len(".tar.gz")]
        for args in ("--help", ""):
            result = subprocess.run(root.command("HOME=/tmp %s %s" % (portable, args)), capture_output=True,
                                    text=True, timeout=60)
            check(result.returncode == 1 and "libSDL2-2.0.so.0" in result.stderr and
                  "libsdl2-2.0-0" in result.stderr and "error while loading" not in result.stderr,
                  "the archive without SDL 2 (%s): status %d\n%s" % (args, result.returncode, result.stderr))
        print("without SDL 2 the launcher says: " + result.stderr.strip())
        # apt works out what the package needs from the registry; that is installed first, so
        # that the root as it is then shows what removing the package must give back. What
        # the dependencies only recommend is left out: the game must run on its Depends alone
        # (and the recommended desktop plumbing would double the time).
        apt = "DEBIAN_FRONTEND=noninteractive apt-get -y -qq --no-install-recommends"
        plan = root.sh("apt-get update -qq && %s -s install /tmp/%s" % (apt, os.path.basename(deb)))
        needed = [line.split()[1] for line in plan.splitlines()
                  if line.startswith("Inst ") and line.split()[1] != "sternhatz-2d"]
        check(needed, "apt plans to install nothing but the package:\n" + plan)
        root.sh("%s install %s > /tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }" % (apt, " ".join(needed)))
        before = root.files()
        installed = root.sh("%s install /tmp/%s && dpkg-query -W -f='${Status}' sternhatz-2d"
                            % (apt, os.path.basename(deb)))
        check(installed.endswith("install ok installed"), "not installed:\n" + installed)
        print("installed with %d dependencies in %.0f s" % (len(needed), time.monotonic() - started))
        listed = root.sh("dpkg -L sternhatz-2d").split()
        for path in ("/usr/games/sternhatz-2d", "/usr/share/games/sternhatz-2d/level1.txt",
                     "/usr/share/doc/sternhatz-2d/levels.md.gz", "/usr/share/doc/sternhatz-2d/NEWS.md.gz",
                     "/usr/share/doc/sternhatz-2d/README.md.gz", "/usr/share/doc/sternhatz-2d/copyright",
                     "/usr/share/applications/sternhatz-2d.desktop", "/usr/share/man/man6/sternhatz-2d.6.gz",
                     "/usr/share/icons/hicolor/48x48/apps/sternhatz-2d.png"):
            check(path in listed, "%s is not in the package" % path)

        # A player of their own, with nothing but a home folder.
        home = root.path("/home/player")
        os.makedirs(home)
        os.chown(home, 1000, 1000)
        folder = root.path("/home/player/.local/share/sternhatz-2d")
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DISPLAY": os.environ["DISPLAY"], "SDL_AUDIODRIVER": "dummy"}
        user_env = "HOME=/home/player PATH=/usr/local/bin:/usr/bin:/bin:/usr/games"

        # The command line of the installed game.
        out = run(root.command("env %s sternhatz-2d --version" % user_env, user="1000:1000"))
        check(out.startswith("Sternhatz-2D %s\n" % version) and "MIT licence" in out, "--version said %r" % out)
        # --help and --version with a home the player cannot write to: nothing made, status 0.
        os.makedirs(root.path("/home/locked"), mode=0o555)
        for option in ("--help", "--version"):
            result = subprocess.run(root.command("env HOME=/home/locked PATH=/usr/bin:/bin:/usr/games "
                                                 "sternhatz-2d %s" % option, user="1000:1000"),
                                    capture_output=True, text=True, timeout=60)
            check(result.returncode == 0 and result.stdout and not result.stderr,
                  "%s with a read-only home: status %d\n%s" % (option, result.returncode, result.stderr))
        check(os.listdir(root.path("/home/locked")) == [], "--help or --version wrote into the home")
        bad = subprocess.run(root.command("env %s sternhatz-2d --scale huge" % user_env, user="1000:1000"),
                             capture_output=True, text=True, timeout=60)
        check(bad.returncode == 2 and "Usage: sternhatz-2d" in bad.stderr and bad.stdout == "",
              "a bad command line: status %d\n%s" % (bad.returncode, bad.stderr))

        # Started in a folder of the player's with a relative --record: the replay lands there.
        typed = root.path("/home/player/replays")
        os.makedirs(typed)
        os.chown(typed, 1000, 1000)
        play(root.command("cd /home/player/replays && env %s sternhatz-2d --record my.replay" % user_env,
                          user="1000:1000"), env, os.path.join(folder, "Protokoll.txt"), rockets=5)
        check(os.path.getsize(os.path.join(typed, "my.replay")) > 0, "no my.replay where --record was typed")
        game = root.command("env %s sternhatz-2d" % user_env, user="1000:1000")
        shipped = os.path.join("/usr/share/games/sternhatz-2d", "level1.txt")
        check(os.readlink(os.path.join(folder, "level1.txt")) == shipped,
              "level1.txt in the player's folder is not a link to the shipped one")

        windowed(root, env, user_env)
        no_audio(root, env, user_env)

        # The player's own level is the one loaded, and the game leaves it as it was.
        own = os.path.join(folder, "level1.txt")
        os.unlink(own)
        with open(own, "w") as f:
            f.write(OWN_LEVEL)
        os.chown(own, 1000, 1000)
        log = play(game, env, os.path.join(folder, "Protokoll.txt"), rockets=2)
        check(OWN_HUNTER in log, "the player's level was not loaded:\n" + log)
        check(not os.path.islink(own) and open(own).read() == OWN_LEVEL, "the player's level was changed")

        # Removed, nothing of the package stays, and nothing it made: the root is as it was
        # before the package came (the player's folder in /home is the player's).
        root.sh("%s remove sternhatz-2d > /dev/null" % apt)
        after = root.files()
        check(after == before, "apt remove leaves %s behind and takes %s away"
              % (sorted(after - before)[:20], sorted(before - after)[:20]))
    finally:
        root.remove()


# ---- the portable archive -----------------------------------------------------

def case_portable(packages, _root_tar):
    tarball = only(os.path.join(packages, "sternhatz-2d-*-linux-*.tar.gz"))
    work = tempfile.mkdtemp(prefix="portable-")
    try:
        place = os.path.join(work, "Games & more", "my games")
        os.makedirs(place)
        run(["tar", "-C", place, "-xzf", tarball])
        launcher = only(os.path.join(glob.escape(place), "sternhatz-2d-*", "sternhatz-2d"))
        data_home = os.path.join(work, "player's data")
        env = dict(os.environ, XDG_DATA_HOME=data_home, SDL_AUDIODRIVER="dummy")
        # The player's own link to a level kept elsewhere stays as it is.
        own = os.path.join(work, "my levels", "level2.txt")
        os.makedirs(os.path.dirname(own))
        with open(own, "w") as f:
            f.write(OWN_LEVEL)
        os.makedirs(os.path.join(data_home, "sternhatz-2d"))
        os.symlink(own, os.path.join(data_home, "sternhatz-2d", "level2.txt"))
        # Started through a relative path from another folder, as a file manager might.
        os.chdir(os.path.join(place, ".."))
        relative = os.path.relpath(launcher)
        play([relative, "--window"], env, os.path.join(data_home, "sternhatz-2d", "Protokoll.txt"), rockets=5)
        check(os.path.realpath(os.path.join(data_home, "sternhatz-2d", "level1.txt")) ==
              os.path.realpath(os.path.join(os.path.dirname(launcher), "data", "level1.txt")),
              "the player's folder does not link the archive's level")
        check(os.readlink(os.path.join(data_home, "sternhatz-2d", "level2.txt")) == own,
              "the player's own link to a level was replaced")
        for name in ("LICENSE", "doc/levels.md", "doc/NEWS.md", "doc/README.md"):
            check(os.path.isfile(os.path.join(os.path.dirname(launcher), name)), "the archive has no " + name)
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


CASES = {"installed": case_installed, "portable": case_portable}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--packages", required=True, help="the folder scripts/package.sh wrote")
    parser.add_argument("--root-tar", help="the clean Debian 12 root, a tarball made by mmdebstrap")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    if not args.inside:
        command = [os.path.join(HERE, "..", "desktop", "xvfb-run.sh"), "--", sys.executable,
                   os.path.abspath(__file__), "--inside", "--packages", os.path.abspath(args.packages)]
        if args.root_tar:
            command += ["--root-tar", os.path.abspath(args.root_tar)]
        sys.exit(subprocess.run(command + [args.case]).returncode)
    if args.case == "installed" and not args.root_tar:
        parser.error("the case installed needs --root-tar")
    run_case("package", args.case, lambda: CASES[args.case](args.packages, args.root_tar))


if __name__ == "__main__":
    main()
