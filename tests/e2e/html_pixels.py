#!/usr/bin/env python3
"""Counts the pixels of given colours in a PNG screenshot (Chromium's).

    html_pixels.py SHOT.png RRGGBB:MIN [RRGGBB:MIN ...]

Each colour must cover at least MIN pixels exactly; the counts are printed,
and the exit code is 1 when a colour falls short. Reads 8-bit RGB and RGBA
PNG files without interlacing, with the Python standard library alone."""
import struct
import sys
import zlib


def pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    at, idat = 8, b""
    width = height = channels = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise SystemExit(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + guess) & 0xFF
        for x in range(width):
            yield bytes(line[x * channels:x * channels + 3])
        previous = line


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
