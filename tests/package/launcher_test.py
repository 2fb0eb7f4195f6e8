#!/usr/bin/env python3
"""The launcher (packaging/sternhatz-2d.in) over the real game, without a package.

    launcher_test.py --template packaging/sternhatz-2d.in --game build/bin/sternhatz --data data

Lays the game out as the portable archive does (the launcher, lib/sternhatz, data/) in a
scratch folder and starts it through the launcher with a player's folder in various states.
The game runs offscreen for a few frames (SDL_VIDEODRIVER=offscreen, STERNHATZ_DEBUG_QUIT), so
"started" means it played and ended with status 0. The cases that need a read-only or a full
file system mount a tmpfs in a mount namespace of their own (unshare; as root or in a user
namespace); where neither works they are reported as skipped.

Prints "N passed, 0 failed" or the failures.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

SHIPPED = None  # the shipped files' names, from --data


def snapshot(folder):
    """What a folder holds: name -> ("link", target) / ("file", sha256) / ("dir",) / ("other",)."""
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.islink(path):
            found[name] = ("link", os.readlink(path))
        elif os.path.isdir(path):
            found[name] = ("dir",)
        elif not os.path.isfile(path):
            found[name] = ("other",)
        else:
            with open(path, "rb") as f:
                found[name] = ("file", hashlib.sha256(f.read()).hexdigest())
    return found


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Layout:
    """The game as the portable archive lays it out, in a scratch folder of its own."""

    def __init__(self, work, template, game, data, name="game"):
        self.root = os.path.join(work, name)
        self.data = os.path.join(self.root, "data")
        os.makedirs(os.path.join(self.root, "lib"))
        shutil.copytree(data, self.data)
        os.symlink(os.path.abspath(game), os.path.join(self.root, "lib", "sternhatz"))
        with open(template) as f:
            text = f.read().replace("@GAME@", "lib/sternhatz").replace("@DATA@", "data")
        self.launcher = os.path.join(self.root, "sternhatz-2d")
        with open(self.launcher, "w") as f:
            f.write(text)
        os.chmod(self.launcher, 0o755)

    def move(self, to):
        shutil.move(self.root, to)
        self.root = to
        self.data = os.path.join(to, "data")
        self.launcher = os.path.join(to, "sternhatz-2d")


def environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("STERNHATZ_", "XDG_", "SDL_")) and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", STERNHATZ_DEBUG_QUIT="3")
    # Under AddressSanitizer, what leaks at exit is in the system libraries SDL loads (as in the
    # desktop tests); the headless tests check the game's own memory.
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    env.update({k: v for k, v in extra.items() if v is not None})
    for k, v in extra.items():
        if v is None:
            env.pop(k, None)
    return env


def launch(command, env, cwd, mounts=None):
    """Runs the launcher; mounts, a shell snippet, runs first in a mount namespace of its own."""
    if mounts is not None:
        command = NAMESPACE + ["sh", "-c", mounts + ' && exec "$@"', "sh"] + command
    result = subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True, timeout=30)
    return result.returncode, result.stdout, result.stderr


def started(result, what):
    status, out, err = result
    check(status == 0, "%s: status %d\nstdout:\n%s\nstderr:\n%s" % (what, status, out, err))
    return err


def linked_from(folder, data):
    return all(os.readlink(os.path.join(folder, name)) == os.path.join(data, name) for name in SHIPPED)


NAMESPACE = None


def find_namespace():
    for command in (["unshare", "--mount", "--propagation", "private"], ["unshare", "-r", "-m"]):
        try:
            if subprocess.run(command + ["sh", "-c", "mount -t tmpfs none /mnt 2>/dev/null || "
                                         "mount -t tmpfs none \"$0\"", tempfile.gettempdir()],
                              capture_output=True, timeout=20).returncode == 0:
                return command
        except (OSError, subprocess.TimeoutExpired):
            pass
    return None


# ---- the cases ------------------------------------------------------------------

def case_first_start(args, work):
    """The folder is made, every shipped file linked, the game started there; --record with a
    relative name and STERNHATZ_RECORD both write into the folder they were typed in."""
    game = Layout(work, args.template, args.game, args.data)
    home = os.path.join(work, "home")
    typed = os.path.join(work, "typed here")
    os.makedirs(typed)
    os.makedirs(home)
    folder = os.path.join(home, ".local", "share", "sternhatz-2d")
    started(launch([game.launcher, "--record", "my.replay"], environment(HOME=home), typed), "first start")
    check(linked_from(folder, game.data), "not every shipped file is linked: %s" % snapshot(folder))
    check(os.path.isfile(os.path.join(folder, "Protokoll.txt")), "the game did not run in its folder")
    check(os.path.isfile(os.path.join(typed, "my.replay")), "--record my.replay is not in the starting folder")
    os.makedirs(os.path.join(typed, "sub"))
    started(launch([game.launcher, "--record=sub/eq.replay"], environment(HOME=home), typed), "--record=")
    check(os.path.isfile(os.path.join(typed, "sub", "eq.replay")), "--record=sub/eq.replay went elsewhere")
    started(launch([game.launcher], environment(HOME=home, STERNHATZ_RECORD="env.replay"), typed), "RECORD")
    check(os.path.isfile(os.path.join(typed, "env.replay")), "STERNHATZ_RECORD=env.replay went elsewhere")
    started(launch([game.launcher], environment(HOME=home, STERNHATZ_REPLAY="env.replay"), typed), "REPLAY")


def case_players_links(args, work):
    """Dangling links of the player's, a live link into a modded full copy and a file of the
    player's are left exactly as they are; the rest is linked; the game starts."""
    game = Layout(work, args.template, args.game, args.data)
    mod = os.path.join(work, "mymod")
    shutil.copytree(args.data, mod)
    data_home = os.path.join(work, "data home")
    folder = os.path.join(data_home, "sternhatz-2d")
    os.makedirs(folder)
    theirs = {"mylevel.txt": "/media/usb/mylevel.txt", "level2.txt": "/media/usb/mine.txt",
              "level3.txt": "/media/usb/level3.txt", "level1.txt": os.path.join(mod, "level1.txt")}
    for name, target in theirs.items():
        os.symlink(target, os.path.join(folder, name))
    shutil.copy(os.path.join(args.data, "Bild4.bmp"), os.path.join(folder, "Bild1.bmp"))  # an image of their own
    os.mkfifo(os.path.join(folder, ".shipped-from"))  # not the launcher's record: never read or written
    before = snapshot(folder)
    notes = []
    for _ in range(2):
        err = started(launch([game.launcher], environment(XDG_DATA_HOME=data_home), work), "a start")
        notes.append(err)
        after = snapshot(folder)
        for name in list(theirs) + ["Bild1.bmp"]:
            check(after.get(name) == before[name], "%s was %s, is %s" % (name, before[name], after.get(name)))
        for name in SHIPPED:
            if name not in before:
                check(after[name] == ("link", os.path.join(game.data, name)), "%s: %s" % (name, after.get(name)))
    check("Bild1.bmp" not in "".join(notes), "".join(notes))
    check("is not a plain file" in notes[0] and notes[1] == "", "the notes of two starts: %s" % notes)


def case_moved_copy(args, work):
    """A portable copy that moved: its own links follow it, a link to a file it no longer ships is
    cleared away, and a dangling link of the player's stays."""
    game = Layout(work, args.template, args.game, args.data, "old place")
    data_home = os.path.join(work, "xdg")
    folder = os.path.join(data_home, "sternhatz-2d")
    env = environment(XDG_DATA_HOME=data_home)
    started(launch([game.launcher], env, work), "the first start")
    dropped = os.path.join(game.data, "old.bmp")
    open(dropped, "w").close()
    started(launch([game.launcher], env, work), "a start with one more shipped file")
    os.unlink(dropped)
    os.symlink("/media/usb/old.bmp", os.path.join(folder, "mine.bmp"))
    game.move(os.path.join(work, "new place"))
    started(launch([game.launcher], env, work), "the start after the move")
    check(linked_from(folder, game.data), "the links do not follow the copy: %s" % snapshot(folder))
    check(not os.path.lexists(os.path.join(folder, "old.bmp")), "the dropped file's link stays")
    check(os.readlink(os.path.join(folder, "mine.bmp")) == "/media/usb/old.bmp", "the player's link went")


def populated(args, work):
    game = Layout(work, args.template, args.game, args.data)
    data_home = os.path.join(work, "xdg")
    os.makedirs(data_home)
    return game, data_home, os.path.join(data_home, "sternhatz-2d")


FILL = ('mount -t tmpfs -o size=1m,nr_inodes=%d none "$XDG_DATA_HOME" && "$0" --window > /dev/null && '
        'rm -f "$XDG_DATA_HOME/sternhatz-2d/Protokoll.txt"')


def launcher_notes(err):
    """What the launcher said: the game's own note that it runs without its log is not the
    launcher's."""
    return "".join(line for line in err.splitlines(True)
                   if not line.startswith("Protokoll.txt: cannot be written"))


def case_read_only(args, work):
    """A populated folder on a read-only file system: the game starts, nothing is written."""
    game, data_home, folder = populated(args, work)
    env = environment(XDG_DATA_HOME=data_home)
    mounts = (FILL % 1000) + ' && mount -o remount,ro none "$XDG_DATA_HOME" || exit 99'
    err = launcher_notes(started(launch([game.launcher], env, work,
                                        mounts.replace('"$0"', game.launcher)), "read-only"))
    check(err == "", "notes on standard error:\n" + err)


def case_no_inodes(args, work):
    """A populated folder on a file system with no inode left: the game starts; the one link that
    is missing is noted, nothing else is touched."""
    game, data_home, folder = populated(args, work)
    env = environment(XDG_DATA_HOME=data_home)
    fill = (FILL % 64).replace('"$0"', game.launcher)
    # Take level3.txt's link away and use up every inode left.
    mounts = fill + ' && rm "$XDG_DATA_HOME/sternhatz-2d/level3.txt" && ' \
        'i=0; while touch "$XDG_DATA_HOME/f$i" 2>/dev/null; do i=$((i+1)); done; ' \
        'ln -s x "$XDG_DATA_HOME/t" 2>/dev/null && exit 98; ' \
        'touch "$XDG_DATA_HOME/../ready"'
    err = launcher_notes(started(launch([game.launcher], env, work, mounts), "no free inodes"))
    check(os.path.exists(os.path.join(work, "ready")), "the file system did not fill")
    check("cannot link" in err and "level3.txt" in err and err.count("\n") == 1,
          "not one note for the one missing link:\n" + err)


def case_asks_only(args, work):
    """--help and --version touch nothing, even with a read-only home, and end with 0; a relative
    HOME does not count (the account's home is used, not a folder below the starting one)."""
    game = Layout(work, args.template, args.game, args.data)
    home = os.path.join(work, "read-only home")
    os.makedirs(home)
    os.chmod(home, 0o555)
    for option in ("--help", "--version", "--window --version"):
        status, out, err = launch([game.launcher] + option.split(), environment(HOME=home), work)
        check(status == 0 and out and err == "", "%s: status %d, %r %r" % (option, status, out, err))
    check(os.listdir(home) == [], "--help or --version made %s" % os.listdir(home))
    # A relative HOME and XDG_DATA_HOME: the account's home, here a tmpfs put over it.
    account_home = subprocess.run(["getent", "passwd", str(os.getuid())], capture_output=True,
                                  text=True).stdout.strip().split(":")[5]
    if NAMESPACE is None:
        print("asks_only: the relative HOME skipped (no mount namespace)")
        return
    mounts = 'mount -t tmpfs none "%s" && cd "%s"' % (account_home, work)
    inside = 'cd "%s" && "$0" && test -L "%s/.local/share/sternhatz-2d/level1.txt"' % (work, account_home)
    status, out, err = launch(["sh", "-c", inside, game.launcher], environment(HOME="rel", XDG_DATA_HOME="rel2"),
                              work, mounts)
    check(status == 0, "relative HOME: status %d\n%s" % (status, err))
    check(not os.path.exists(os.path.join(work, "rel")) and not os.path.exists(os.path.join(work, "rel2")),
          "a folder was made below the starting folder")


CASES = [case_first_start, case_players_links, case_moved_copy, case_read_only, case_no_inodes,
         case_asks_only]
NEEDS_MOUNTS = (case_read_only, case_no_inodes)


def main():
    global SHIPPED, NAMESPACE
    parser = argparse.ArgumentParser()
    parser.add_argument("--template", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()
    args.template, args.game, args.data = map(os.path.abspath, (args.template, args.game, args.data))
    SHIPPED = sorted(os.listdir(args.data))
    NAMESPACE = find_namespace()
    passed = failed = 0
    for case in CASES:
        name = case.__name__[len("case_"):]
        if case in NEEDS_MOUNTS and NAMESPACE is None:
            print("%s: skipped (no mount namespace for a tmpfs)" % name)
            continue
        work = tempfile.mkdtemp(prefix="sternhatz-launcher-%s-" % name)
        try:
            case(args, work)
            print("%s: ok" % name)
            passed += 1
        except Exception as error:  # noqa: BLE001 - every failure is reported the same way
            print("%s: FAILED: %s" % (name, error))
            failed += 1
        finally:
            subprocess.run(["chmod", "-R", "u+w", work])
            shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
