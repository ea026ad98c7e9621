"""Reads an 8-bit RGB or RGBA PNG file without interlacing (what vexo --png
and Chromium's screenshots write), with the Python standard library alone."""
import struct
import zlib


def read_png(path):
    """The PNG at `path` as (width, height, rows of bytes RGB); an alpha
    channel is dropped."""
    d = open(path, "rb").read()
    if d[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(d):
        length, kind = struct.unpack(">I4s", d[at:at + 8])
        data = d[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", data)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise SystemExit(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += data
        at += 12 + length
    raw = zlib.decompress(idat)
    n = channels
    stride, rows, prev = width * n, [], bytearray(width * n)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - n] if i >= n else 0
            b = prev[i]
            c = prev[i - n] if i >= n else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        if n == 3:
            rows.append(bytes(line))
        else:
            rgb = bytearray(width * 3)
            for k in range(3):
                rgb[k::3] = line[k::4]
            rows.append(bytes(rgb))
        prev = line
    return width, height, rows
