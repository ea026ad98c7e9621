#!/usr/bin/env python3
"""Checks gpattern's window in a screenshot of the X root window (xwd).

    window_pixels.py LEFT TOP SHOT.xwd SNAPSHOT [SCALE [WX WY WW WH]]

The picture at (LEFT, TOP) must show the 640x200 screen of the snapshot file
at 640x480 times SCALE (4:3; SCALE 2 unless given): each pixel SCALE columns
wide and 2.4 times SCALE rows high, sampled in the middle of its rows, white
for a set pixel and black for a clear one; and nothing but pure black and
white anywhere in the picture (no blending). Given the window's rectangle
(WX, WY, WW, WH), everything in it around the picture must be black."""
import struct
import sys


def main():
    left, top, shot, snapshot = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    scale = int(sys.argv[5]) if len(sys.argv) > 5 else 2
    width, height = 640 * scale, 480 * scale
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
        wy = top + int((r + 0.5) * height / 200)
        for c in range(640):
            want = 255 if rows[r][c // 8] >> (7 - c % 8) & 1 else 0
            for wx in range(left + scale * c, left + scale * (c + 1)):
                px = pixel(wx, wy)
                if any(v != want for v in px):
                    bad += 1
                    if bad <= 5:
                        print("screen pixel (%d, %d) shows %s, not %d" % (c, r, list(px), want))
    blended = 0
    for y in range(top, top + height):
        line = pixels[y * bpl + left * step:y * bpl + (left + width) * step]
        blended += sum(1 for v in line if v not in (0, 255))
    if blended:
        print("%d colour values neither black nor white" % blended)
    lit = 0
    if len(sys.argv) > 9:
        wx, wy, ww, wh = map(int, sys.argv[6:10])
        for y in range(wy, wy + wh):
            for x in range(wx, wx + ww):
                if left <= x < left + width and top <= y < top + height:
                    continue
                if any(pixel(x, y)):
                    lit += 1
        if lit:
            print("%d pixels around the picture are not black" % lit)
    if bad or blended or lit:
        sys.exit(1)


main()
