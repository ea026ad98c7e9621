#!/usr/bin/env python3
"""Compares vexo's window in a screenshot of the X root window (xwd) with the
PNG that `vexo --render --png` wrote for the same keys.

    window_screen.py raw REF.png REF.rgb
        Writes the PNG's pixels as raw RGB rows, which compare reads at once.
    window_screen.py compare SHOT.xwd LEFT TOP WIDTH HEIGHT REF REFSCALE
        The window at (LEFT, TOP), WIDTH x HEIGHT, must show the 80x25 screen
        of REF (a PNG, or raw RGB rows from raw) drawn at REFSCALE at the
        largest whole scale the window
        holds, centred, and pure black around it. The one difference allowed
        is the text cursor: the underline on scan lines 13 and 14 of a single
        cell. Exit code 0 when it does, 1 (with the first differences) when not.
    window_screen.py cell REF.png REFSCALE ATTR
        Prints "COL ROW" of the first cell drawn in attribute ATTR (hex), found
        by its background and foreground colours."""
import struct
import sys

from png_rows import read_png

PALETTE = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
           (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
           (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
           (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
COLUMNS, ROWS, GLYPH_W, GLYPH_H = 80, 25, 8, 16
CURSOR_LINES = (13, 14)


def read_xwd(path):
    """An xwd dump of a 24-bit screen as (width, height, rows of bytes RGB)."""
    d = open(path, "rb").read()
    h = struct.unpack(">25I", d[:100])
    header, width, height, bpp, bpl, ncolors = h[0], h[4], h[5], h[11], h[12], h[19]
    red, green, blue = h[14], h[15], h[16]
    step = bpp // 8
    pixels = d[header + 12 * ncolors:]
    order = [0, 1, 2]  # byte offsets of R, G, B in a pixel, least significant byte first
    for i, mask in enumerate((red, green, blue)):
        order[i] = {0xFF: 0, 0xFF00: 1, 0xFF0000: 2}[mask]
    rows = []
    for y in range(height):
        line = pixels[y * bpl:y * bpl + width * step]
        rgb = bytearray(width * 3)
        for i in range(3):
            rgb[i::3] = line[order[i]::step]
        rows.append(bytes(rgb))
    return width, height, rows


def scaled_ref(ref, ref_scale, scale):
    """The reference drawn at another whole scale (each font pixel sampled)."""
    if scale == ref_scale:
        return ref[2]
    out = []
    for y in range(ROWS * GLYPH_H * scale):
        src = ref[2][(y // scale) * ref_scale]
        line = bytearray()
        for x in range(COLUMNS * GLYPH_W * scale):
            at = (x // scale) * ref_scale * 3
            line += src[at:at + 3]
        out.append(bytes(line))
    return out


def read_ref(path, scale):
    if path.endswith(".png"):
        return read_png(path)
    width, height = COLUMNS * GLYPH_W * scale, ROWS * GLYPH_H * scale
    d = open(path, "rb").read()
    return width, height, [d[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def raw(argv):
    open(argv[1], "wb").write(b"".join(read_png(argv[0])[2]))
    return 0


def compare(argv):
    shot = read_xwd(argv[0])
    left, top, width, height = map(int, argv[1:5])
    ref_scale = int(argv[6])
    ref = read_ref(argv[5], ref_scale)
    scale = max(1, min(8, width // (COLUMNS * GLYPH_W), height // (ROWS * GLYPH_H)))
    pw, ph = COLUMNS * GLYPH_W * scale, ROWS * GLYPH_H * scale
    px, py = left + (width - pw) // 2, top + (height - ph) // 2
    want = scaled_ref(ref, ref_scale, scale)
    black = bytes(3 * width)
    problems, cursor_cells = [], set()
    for y in range(top, top + height):
        got = shot[2][y][left * 3:(left + width) * 3]
        if py <= y < py + ph:
            line = black[:(px - left) * 3] + want[y - py] + black[:(left + width - px - pw) * 3]
        else:
            line = black
        if got == line:
            continue
        for x in range(width):
            if got[x * 3:x * 3 + 3] == line[x * 3:x * 3 + 3]:
                continue
            cx, cy = left + x - px, y - py
            inside = 0 <= cx < pw and 0 <= cy < ph
            if inside and (cy // scale) % GLYPH_H in CURSOR_LINES:
                cursor_cells.add((cx // (GLYPH_W * scale) + 1, cy // (GLYPH_H * scale) + 1))
                continue
            if len(problems) < 5:
                problems.append("pixel (%d, %d) of the window shows %s, not %s" %
                                (x, y - top, tuple(got[x * 3:x * 3 + 3]), tuple(line[x * 3:x * 3 + 3])))
            else:
                problems.append(None)
    if len(cursor_cells) > 1:
        problems.append("the underline differs in %d cells: %s" % (len(cursor_cells), sorted(cursor_cells)))
    for p in problems[:6]:
        if p:
            print(p)
    if problems:
        print("%d differences (picture at scale %d, at %d,%d)" % (len(problems), scale, px - left, py - top))
        return 1
    return 0


def cell(argv):
    ref = read_png(argv[0])
    s = int(argv[1])
    attr = int(argv[2], 16)
    fg, bg = PALETTE[attr & 15], PALETTE[attr >> 4]
    for row in range(ROWS):
        for col in range(COLUMNS):
            y0, x0 = row * GLYPH_H * s, col * GLYPH_W * s
            colours = set()
            for gy in range(GLYPH_H):
                line = ref[2][y0 + gy * s]
                for gx in range(GLYPH_W):
                    at = (x0 + gx * s) * 3
                    colours.add(tuple(line[at:at + 3]))
            if colours == {fg, bg}:
                print(col + 1, row + 1)
                return 0
    print("no cell in attribute %02X" % attr)
    return 1


if __name__ == "__main__":
    sys.exit({"raw": raw, "compare": compare, "cell": cell}[sys.argv[1]](sys.argv[2:]))
