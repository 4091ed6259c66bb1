#!/usr/bin/env python3
"""Draws the application icon (a white power symbol on an orange rounded square) and writes it as a
Windows icon with 32-bit images of 256, 64, 48, 32, 24, 20 and 16 pixels, or as PNG files of 256,
512 and 1024 pixels for the window, the screens and the desktop entry.

The tray's template image, menubar-36.png, is the icon's power symbol alone: black, its edges in
the alpha channel, on a transparent 36-pixel square, so the panel may tint it like its own icons.

Usage: python3 scripts/make_app_icon.py assets/img/app_icon.ico
       python3 scripts/make_app_icon.py --png assets/img   (writes app_icon_256.png, _512, _1024
                                                             and menubar-36.png)
The 256-pixel image of the .ico is stored as PNG, the smaller ones as BMP, as Windows expects."""

import math
import os
import struct
import sys
import zlib

SIZES = [256, 64, 48, 32, 24, 20, 16]
PNG_SIZES = [256, 512, 1024]
TEMPLATE_SIZE = 36
# The symbol fills 72 % of the icon; in the template it fills the square but for a pixel's margin.
TEMPLATE_SCALE = 1.35
ORANGE = (0xE6, 0x4A, 0x19)
WHITE = (0xFF, 0xFF, 0xFF)
SUPERSAMPLE = 4


def coverage_square(x, y, size):
    """Rounded square covering the whole image, corner radius a fifth of the size."""
    r = size * 0.2
    cx = min(max(x, r), size - r)
    cy = min(max(y, r), size - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_symbol(x, y, size):
    """Power symbol: an open ring and a vertical bar through its gap."""
    c = size / 2.0
    dx, dy = x - c, y - c
    dist = math.hypot(dx, dy)
    ring_r, stroke = size * 0.28, size * 0.085
    angle = math.degrees(math.atan2(dx, -dy))  # 0 at the top
    ring = abs(dist - ring_r) <= stroke / 2 and abs(angle) > 35
    bar = abs(dx) <= stroke / 2 and c - size * 0.36 <= y <= c - size * 0.02
    return ring or bar


def render(size):
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            cover = symbol = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = px + (sx + 0.5) / SUPERSAMPLE
                    y = py + (sy + 0.5) / SUPERSAMPLE
                    if coverage_square(x, y, size):
                        cover += 1
                        if in_symbol(x, y, size):
                            symbol += 1
            n = SUPERSAMPLE * SUPERSAMPLE
            if cover == 0:
                row.append((0, 0, 0, 0))
                continue
            t = symbol / cover
            rgb = tuple(round(ORANGE[i] * (1 - t) + WHITE[i] * t) for i in range(3))
            row.append(rgb + (round(255 * cover / n),))
        pixels.append(row)
    return pixels


def render_template(size):
    """The power symbol of an icon TEMPLATE_SCALE times the size, centred: black, alpha = coverage."""
    drawn = size * TEMPLATE_SCALE
    shift = (drawn - size) / 2.0
    # The bar reaches higher above the centre (0.36) than the ring below it (0.28 + half its
    # 0.085 stroke): move the symbol down by half the difference, so it sits in the middle.
    lift = (0.36 - (0.28 + 0.085 / 2)) / 2 * drawn
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            symbol = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = px + (sx + 0.5) / SUPERSAMPLE + shift
                    y = py + (sy + 0.5) / SUPERSAMPLE + shift - lift
                    if in_symbol(x, y, drawn):
                        symbol += 1
            row.append((0, 0, 0, round(255 * symbol / (SUPERSAMPLE * SUPERSAMPLE))))
        pixels.append(row)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def bmp(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    and_mask = b"\0" * (mask_row * size)  # the alpha channel decides; the mask stays clear
    return header + xor + and_mask


def write_pngs(folder):
    for s in PNG_SIZES:
        with open(os.path.join(folder, "app_icon_%d.png" % s), "wb") as f:
            f.write(png(render(s)))
    with open(os.path.join(folder, "menubar-%d.png" % TEMPLATE_SIZE), "wb") as f:
        f.write(png(render_template(TEMPLATE_SIZE)))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--png":
        write_pngs(sys.argv[2] if len(sys.argv) > 2 else "assets/img")
        return
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/img/app_icon.ico"
    images = [(s, png(render(s)) if s >= 256 else bmp(render(s))) for s in SIZES]
    offset = 6 + 16 * len(images)
    directory = b""
    for s, data in images:
        dim = 0 if s >= 256 else s
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(d for _, d in images))


if __name__ == "__main__":
    main()
