"""A second opinion on the picture: the same game drawn by real Direct3D 9 and by our own device.

The Linux headless runner plays a scripted game, records it as a replay and keeps screenshots of
chosen frames. The Windows game plays that replay under Wine (STERNHATZ_REPLAY) and writes the
back buffers of the same frames, read back from Direct3D before they are presented
(STERNHATZ_SCREENSHOTS). Each pair is compared pixel by pixel in R5G6B5 steps: what every sprite,
line and glyph covers must be the same, and a colour may differ by one step per channel, which is
how Wine's 16-bit blending rounds otherwise than exact arithmetic.

One more difference is Wine's and is allowed in small numbers: where a pixel centre lies within a
thousandth of a texel of a texel boundary, Wine (Mesa's llvmpipe under it) can take the texel on
the other side, because it interpolates texture coordinates from the corners as they were
computed, while the coverage, ours and real hardware's attributes all use the corners snapped to
1/256 pixel. Such pixels form a run along one row or one column of a sprite (one texel row or
column taken from the other side of its boundary); at most MAX_TEXEL_SHIFTS of them per frame are
accepted (a sprite drawn a pixel or a texel off everywhere differs in a block, and in hundreds).

The case "picture" of windows_test.py; also on its own, with the pictures kept:
    picture.py OURS.bmp THEIRS.bmp [DIFFERENCE.bmp]
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

# Tab starts level 1; lasers all the time, sweeping right and left; a rocket now and then.
INPUT_SCRIPT = """1 TAB
10 SPACE RIGHT
120 SPACE LEFT
150 SPACE LEFT RETURN
153 SPACE LEFT
240 SPACE RIGHT
300 SPACE RIGHT RETURN
303 SPACE RIGHT
360 SPACE LEFT
"""
FRAMES_RUN = 400
# An explosion's particles (250, 260), rockets in flight (300, 320), ships, shots and stars in all,
# the text, the panel and the rocket icons drawn over them.
FRAMES_COMPARED = (200, 250, 260, 300, 320, 360)
TOLERANCE_STEPS = 1
MAX_TEXEL_SHIFTS = 64


def read_bmp565(path):
    """The pixels of a 24-bit BMP as (width, height, [R5G6B5 words, top row first])."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM" or len(data) < 54:
        raise ValueError("%s is no BMP file" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    if struct.unpack_from("<H", data, 28)[0] != 24 or width <= 0 or height == 0:
        raise ValueError("%s: not a 24-bit picture" % path)
    rows = abs(height)
    stride = (width * 3 + 3) & ~3
    if offset + stride * rows > len(data):
        raise ValueError("%s is cut short" % path)
    pixels = []
    for y in range(rows):
        start = offset + (rows - 1 - y if height > 0 else y) * stride
        row = data[start:start + width * 3]
        pixels += [((row[i + 2] >> 3) << 11) | ((row[i + 1] >> 2) << 5) | (row[i] >> 3)
                   for i in range(0, width * 3, 3)]
    return width, rows, pixels


def channels(p):
    return (p >> 11, (p >> 5) & 63, p & 31)


def segments(places):
    """The places grouped into pieces that touch (side by side or one above the other)."""
    left = {(x, y) for x, y, _, _ in places}
    pieces = []
    while left:
        todo = [left.pop()]
        piece = []
        while todo:
            x, y = todo.pop()
            piece.append((x, y))
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in left:
                    left.remove(n)
                    todo.append(n)
        pieces.append(piece)
    return pieces


def compare(ours, theirs):
    """What differs between two R5G6B5 pictures of one size, and by how many steps.

    Pixels beyond the tolerance are "texel" when they form runs one pixel thick along a row or a
    column (a texel row or column taken from the other side of its boundary), otherwise "coverage"
    (drawn on one side, the black background on the other) or "colour"."""
    width, _, a = ours
    stats = {"compared": len(a), "equal": 0, "largest": 0, "coverage": [], "colour": [], "texel": []}
    beyond = []
    for i, (p, q) in enumerate(zip(a, theirs[2])):
        if p == q:
            stats["equal"] += 1
            continue
        step = max(abs(c - d) for c, d in zip(channels(p), channels(q)))
        stats["largest"] = max(stats["largest"], step)
        if step > TOLERANCE_STEPS:
            beyond.append((i % width, i // width, p, q))
    straight = set()
    for piece in segments(beyond):
        if len({x for x, _ in piece}) == 1 or len({y for _, y in piece}) == 1:
            straight.update(piece)
    for x, y, p, q in beyond:
        if (x, y) in straight:
            stats["texel"].append((x, y, p, q))
        else:
            stats["coverage" if (p == 0) != (q == 0) else "colour"].append((x, y, p, q))
    return stats


def failed(stats):
    return bool(stats["coverage"] or stats["colour"]) or len(stats["texel"]) > MAX_TEXEL_SHIFTS


def write_difference(path, size, stats):
    """A BMP of the differences beyond the tolerance: red for coverage, yellow for colour, blue for a texel."""
    width, height = size
    stride = (width * 3 + 3) & ~3
    rows = bytearray(stride * height)
    for bgr, places in ((b"\xff\x00\x00", stats["texel"]), (b"\x00\xff\xff", stats["colour"]),
                        (b"\x00\x00\xff", stats["coverage"])):
        for x, y, _, _ in places:
            at = (height - 1 - y) * stride + 3 * x
            rows[at:at + 3] = bgr
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def report(frame, stats):
    lines = ["frame %s: %d pixels compared, %d equal, largest difference %d step(s); beyond %d step(s): "
             "%d in coverage, %d in colour, %d a texel over at a texel boundary (at most %d)"
             % (frame, stats["compared"], stats["equal"], stats["largest"], TOLERANCE_STEPS,
                len(stats["coverage"]), len(stats["colour"]), len(stats["texel"]), MAX_TEXEL_SHIFTS)]
    for x, y, p, q in (stats["coverage"] + stats["colour"] + stats["texel"])[:12]:
        lines.append("  (%d,%d): ours %04x %s, Direct3D %04x %s" % (x, y, p, channels(p), q, channels(q)))
    return "\n".join(lines)


def case_picture(bin_dir, linux_bin, game_class, check, env=None, frames=FRAMES_COMPARED, while_playing=None):
    """Chosen frames of one replayed game: Direct3D 9 under Wine and the Linux headless runner draw the same
    covered pixels, with colours within one R5G6B5 step. env: more of the game's environment;
    while_playing(game): called once the game has started."""
    script_dir = tempfile.mkdtemp(prefix="picture-")
    script = os.path.join(script_dir, "input.txt")
    with open(script, "w") as f:
        f.write(INPUT_SCRIPT)
    data_dir = os.path.join(script_dir, "data")
    os.makedirs(data_dir)
    for name in os.listdir(bin_dir):
        if name.endswith((".bmp", ".wav", ".txt")) and name != "Protokoll.txt":
            shutil.copy(os.path.join(bin_dir, name), data_dir)
    replay = os.path.join(script_dir, "game.replay")
    command = [os.path.join(linux_bin, "sternhatz-headless"), "--dir", data_dir, "--frames",
               str(min(FRAMES_RUN, max(frames) + 1)), "--input", script, "--record", replay]
    for frame in frames:
        command += ["--screenshot", "%d:%s" % (frame, os.path.join(script_dir, "ours_%d.bmp" % frame))]
    recorded = subprocess.run(command, capture_output=True, text=True, timeout=300)
    check(recorded.returncode == 0, "the headless runner ended with %d:\n%s" % (recorded.returncode, recorded.stderr))

    shots = ",".join("%d:theirs_%d.bmp" % (f, f) for f in frames)
    game = game_class(bin_dir, dict(env or {}, STERNHATZ_REPLAY=replay, STERNHATZ_SCREENSHOTS=shots))
    try:
        if while_playing:
            while_playing(game)
        status = game.wait_exit(900)
        check(status == 0, "the game's playback ended with %d:\n%s" % (status, game.describe()))
        totals = {"compared": 0, "equal": 0, "largest": 0}
        failures = []
        for frame in frames:
            theirs_path = game.path("theirs_%d.bmp" % frame)
            check(os.path.exists(theirs_path), "frame %d: the game wrote no picture\n%s" % (frame, game.describe()))
            ours = read_bmp565(os.path.join(script_dir, "ours_%d.bmp" % frame))
            theirs = read_bmp565(theirs_path)
            check(ours[:2] == theirs[:2], "frame %d: %dx%d here, %dx%d from Direct3D"
                  % (frame, ours[0], ours[1], theirs[0], theirs[1]))
            stats = compare(ours, theirs)
            print(report(frame, stats))
            totals["compared"] += stats["compared"]
            totals["equal"] += stats["equal"]
            totals["largest"] = max(totals["largest"], stats["largest"])
            if failed(stats):
                failures.append(frame)
        print("all frames: %d pixels compared, %d equal, largest difference %d step(s)"
              % (totals["compared"], totals["equal"], totals["largest"]))
        check(not failures, "frames %s differ beyond the tolerance (above)" % failures)
    finally:
        game.finish()
        shutil.rmtree(script_dir, ignore_errors=True)


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    ours, theirs = read_bmp565(sys.argv[1]), read_bmp565(sys.argv[2])
    if ours[:2] != theirs[:2]:
        print("the pictures differ in size")
        return 1
    stats = compare(ours, theirs)
    print(report(sys.argv[2], stats))
    if len(sys.argv) == 4:
        write_difference(sys.argv[3], ours[:2], stats)
    return 1 if failed(stats) else 0


if __name__ == "__main__":
    sys.exit(main())
