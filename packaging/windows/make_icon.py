#!/usr/bin/env python3
"""Draws the programs' icon and writes it as a Windows .ico:

    make_icon.py OUT.ico

Two white nodes on a blue tile, joined by a bar: the router between two channels. Each size
(16, 24, 32, 48 and 256 pixels) is drawn on its own, smoothed by sampling every pixel 4 x 4
times. The small ones are stored as 32-bit bitmaps with their mask, which every Windows version
shows; the 256-pixel one, which Explorer's large views and Apps & features use, as a PNG, as
Windows takes it at that size. The same script gives the same bytes on every machine."""

import struct
import sys
import zlib

SIZES = (16, 24, 32, 48)
LARGE = 256  # stored as a PNG
TILE = (0x1F, 0x5F, 0xA8)  # blue, red-green-blue
INK = (0xFF, 0xFF, 0xFF)


def coverage(x, y):
    """What covers the point (x, y) of the unit square: 0 outside, 1 the tile, 2 a node or the bar."""
    radius = 0.16  # of the tile's corners
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    if (x - cx) ** 2 + (y - cy) ** 2 > radius * radius:
        return 0
    for node_x in (0.28, 0.72):
        if (x - node_x) ** 2 + (y - 0.5) ** 2 <= 0.15 ** 2:
            return 2
    if 0.28 <= x <= 0.72 and abs(y - 0.5) <= 0.06:
        return 2
    return 1


def pixel(size, column, row):
    """Blue, green, red and alpha of one pixel, row 0 at the top."""
    samples = 4
    tile = ink = 0
    for sy in range(samples):
        for sx in range(samples):
            hit = coverage((column + (sx + 0.5) / samples) / size, (row + (sy + 0.5) / samples) / size)
            tile += hit == 1
            ink += hit == 2
    covered = tile + ink
    if covered == 0:
        return (0, 0, 0, 0)
    colour = [round((tile * t + ink * i) / covered) for t, i in zip(TILE, INK)]
    return (colour[2], colour[1], colour[0], round(255 * covered / samples**2))


def bitmap(size):
    """One image as an icon stores it: header, colours bottom row first, then the mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = [[pixel(size, column, row) for column in range(size)] for row in range(size)]
    colours = b"".join(bytes(channel for p in rows[row] for channel in p) for row in reversed(range(size)))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(range(size)):
        bits = bytearray(mask_row)
        for column, p in enumerate(rows[row]):
            if p[3] == 0:
                bits[column // 8] |= 0x80 >> (column % 8)
        mask += bits
    return header + colours + bytes(mask)


def png(size):
    """One image as a PNG: 8-bit red, green, blue and alpha, rows unfiltered."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(channel for column in range(size)
                                   for channel in (lambda p: (p[2], p[1], p[0], p[3]))(pixel(size, column, row)))
                    for row in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    sizes = SIZES + (LARGE,)
    images = [bitmap(size) for size in SIZES] + [png(LARGE)]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        side = size if size < 256 else 0  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + entries + b"".join(images))
    return 0


if __name__ == "__main__":
    sys.exit(main())
