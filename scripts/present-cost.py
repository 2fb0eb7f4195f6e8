#!/usr/bin/env python3
"""What presenting costs the real game: CPU per frame of `sternhatz` on an
X server (Xvfb, no GPU) minus the headless runner's for the same frames.

    scripts/present-cost.py [--bin build/bin] [--size WxH]... [--runs 5] [--env NAME=VALUE]...

Both programs run a game without input twice, for FEW and for MANY frames
(the real game ends through STERNHATZ_DEBUG_QUIT); the difference of the two
CPU times (user + system, of the game process alone, not the X server)
divided by MANY - FEW is the cost of one frame without start-up and shut-down.
The runs alternate and the figures are medians. Prints one line per size:
real, headless and their difference, in ms of CPU per frame.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
XVFB_RUN = os.path.join(HERE, "..", "tests", "desktop", "xvfb-run.sh")
FEW, MANY = 100, 400


def cpu_seconds(command, cwd, env):
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("%s exited with %d" % (command[0], process.returncode))
    return usage.ru_utime + usage.ru_stime


def measure(bin_dir, runs, extra_env):
    work = tempfile.mkdtemp(prefix="sternhatz-cost-")
    try:
        for name in os.listdir(bin_dir):
            if name.endswith((".bmp", ".wav", ".txt")) and name != "Protokoll.txt":
                shutil.copy(os.path.join(bin_dir, name), work)
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", **extra_env)
        real = {FEW: [], MANY: []}
        headless = {FEW: [], MANY: []}
        for _ in range(runs):
            for frames in (FEW, MANY):
                real[frames].append(cpu_seconds([os.path.join(bin_dir, "sternhatz")], work,
                                                dict(env, STERNHATZ_DEBUG_QUIT=str(frames))))
                # The runner closes the window in frame N + 1's pump: N frames presented.
                headless[frames].append(cpu_seconds([os.path.join(bin_dir, "sternhatz-headless"), "--frames",
                                                     str(frames + 1)], work, env))
        per_frame = lambda t: (statistics.median(t[MANY]) - statistics.median(t[FEW])) * 1000 / (MANY - FEW)
        return per_frame(real), per_frame(headless)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "build", "bin"))
    parser.add_argument("--size", action="append", help="screen size WxH (default 1024x768 and 1920x1080)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the real game")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    extra_env = dict(item.split("=", 1) for item in args.env)
    if not args.inside:
        for size in args.size or ["1024x768", "1920x1080"]:
            command = [XVFB_RUN, "--screen", size, "--", sys.executable, os.path.abspath(__file__), "--inside",
                       "--bin", args.bin, "--runs", str(args.runs), "--size", size]
            command += ["--env=" + item for item in args.env]
            subprocess.run(command, check=True)
        return
    real, headless = measure(os.path.abspath(args.bin), args.runs, extra_env)
    print("%-9s real %.2f ms  headless %.2f ms  presenting +%.2f ms CPU per frame"
          % (args.size[0], real, headless, real - headless))


if __name__ == "__main__":
    main()
