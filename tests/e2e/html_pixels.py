#!/usr/bin/env python3
"""Counts the pixels of given colours in a PNG screenshot (Chromium's).

    html_pixels.py SHOT.png RRGGBB:MIN [RRGGBB:MIN ...]

Each colour must cover at least MIN pixels exactly; the counts are printed,
and the exit code is 1 when a colour falls short. Reads 8-bit RGB and RGBA
PNG files without interlacing, with the Python standard library alone."""
import sys

from png_rows import read_png


def pixels(path):
    _, _, rows = read_png(path)
    for row in rows:
        for x in range(0, len(row), 3):
            yield row[x:x + 3]


def main():
    wanted = {}
    for arg in sys.argv[2:]:
        colour, least = arg.split(":")
        wanted[bytes.fromhex(colour)] = int(least)
    counts = dict.fromkeys(wanted, 0)
    for p in pixels(sys.argv[1]):
        if p in counts:
            counts[p] += 1
    status = 0
    for colour, least in wanted.items():
        print(f"#{colour.hex().upper()}: {counts[colour]} pixels (at least {least})")
        if counts[colour] < least:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
