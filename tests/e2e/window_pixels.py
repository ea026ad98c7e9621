#!/usr/bin/env python3
"""Checks gpattern's window in a screenshot of the X root window (xwd).

    window_pixels.py LEFT TOP SHOT.xwd SNAPSHOT

The window at (LEFT, TOP) must show the 640x200 screen of the snapshot file
at 1280x960 (4:3): each pixel two columns wide and 4.8 rows high, sampled in
the middle of its rows, white for a set pixel and black for a clear one; and
nothing but pure black and white anywhere in the window (no blending)."""
import struct
import sys

WIDTH, HEIGHT = 1280, 960


def main():
    left, top, shot, snapshot = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    d = open(shot, "rb").read()
    h = struct.unpack(">25I", d[:100])
    header, bits, bpl, ncolors = h[0], h[11], h[12], h[19]
    pixels = d[header + 12 * ncolors:]
    step = bits // 8
    s = open(snapshot, "rb").read()
    rows = [s[11 + 80 * y:11 + 80 * y + 80] for y in range(176)]
    rows += [s[14101 + 80 * y:14101 + 80 * y + 80] for y in range(24)]
    bad = 0

    def pixel(x, y):
        at = y * bpl + x * step
        return pixels[at:at + 3]

    for r in range(200):
        wy = top + int((r + 0.5) * HEIGHT / 200)
        for c in range(640):
            want = 255 if rows[r][c // 8] >> (7 - c % 8) & 1 else 0
            for wx in (left + 2 * c, left + 2 * c + 1):
                px = pixel(wx, wy)
                if any(v != want for v in px):
                    bad += 1
                    if bad <= 5:
                        print("screen pixel (%d, %d) shows %s, not %d" % (c, r, list(px), want))
    blended = 0
    for y in range(top, top + HEIGHT):
        line = pixels[y * bpl + left * step:y * bpl + (left + WIDTH) * step]
        blended += sum(1 for v in line if v not in (0, 255))
    if blended:
        print("%d colour values neither black nor white" % blended)
    if bad or blended:
        sys.exit(1)


main()
