#!/usr/bin/env python3
"""Draws the application icon of Brantel.exe: a memory module (green board, black
chips, gold contacts) in 48, 32 and 16 pixels, each in 16 colours, 256 colours and
24-bit colour, and writes it as a Windows .ico file.

    tools/draw_app_icon.py [OUTPUT]   (default: src/dialog/res/Brantel.ico)

Standard library only, so the committed icon can be rebuilt anywhere.
"""
import os
import struct
import sys

TRANSPARENT = None

BOARD = (0, 128, 0)
BOARD_EDGE = (0, 64, 0)
CHIP = (32, 32, 32)
CHIP_MARK = (160, 160, 160)
GOLD = (255, 200, 0)
NOTCH = TRANSPARENT

# The standard 16-colour palette of Windows.
PALETTE_16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def palette_256():
    """The 16 standard colours, a 6x6x6 colour cube and a grey ramp: 256 entries."""
    colours = list(PALETTE_16)
    steps = (0, 51, 102, 153, 204, 255)
    colours += [(r, g, b) for r in steps for g in steps for b in steps]
    while len(colours) < 256:
        level = (len(colours) - 232) * 10 + 8
        colours.append((level, level, level))
    return colours


def draw(size):
    """The picture at `size` x `size` pixels: rows top to bottom of (r, g, b) or None."""
    pixels = [[TRANSPARENT] * size for _ in range(size)]
    s = size / 48.0

    def box(x0, y0, x1, y1, colour):
        for y in range(max(0, round(y0 * s)), min(size, max(round(y1 * s), round(y0 * s) + 1))):
            for x in range(max(0, round(x0 * s)), min(size, max(round(x1 * s), round(x0 * s) + 1))):
                pixels[y][x] = colour

    # The board, seen slightly from above: a wide green strip with a darker rim.
    box(2, 12, 46, 38, BOARD_EDGE)
    box(3, 13, 45, 37, BOARD)
    # Four memory chips with a light mark in one corner each.
    for i in range(4):
        x = 5 + i * 10
        box(x, 16, x + 8, 29, CHIP)
        box(x + 1, 17, x + 3, 19, CHIP_MARK)
    # The gold contacts along the lower edge, and the key notch between them.
    for i in range(11):
        x = 4 + i * 4
        box(x, 32, x + 2, 37, GOLD)
    box(22, 33, 26, 38, NOTCH)
    return pixels


def nearest(colour, palette):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def row_bytes(bits_per_row):
    return ((bits_per_row + 31) // 32) * 4


def encode_image(pixels, bpp):
    """One icon image: BITMAPINFOHEADER, palette, colour bitmap, then the AND mask."""
    size = len(pixels)
    palette = {4: PALETTE_16, 8: palette_256()}.get(bpp)
    colour_rows = []
    mask_rows = []
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        mask = bytearray(row_bytes(size))
        if bpp == 24:
            for x, p in enumerate(row):
                r, g, b = p if p is not None else (0, 0, 0)
                line += bytes((b, g, r))
        else:
            indices = [nearest(p, palette) if p is not None else 0 for p in row]
            if bpp == 8:
                line += bytes(indices)
            else:
                for x in range(0, size, 2):
                    line.append((indices[x] << 4) | (indices[x + 1] if x + 1 < size else 0))
        for x, p in enumerate(row):
            if p is None:
                mask[x // 8] |= 0x80 >> (x % 8)
        line += bytes(row_bytes(size * bpp) - len(line))
        colour_rows.append(bytes(line))
        mask_rows.append(bytes(mask))
    colour = b"".join(colour_rows)
    masks = b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0,
                         len(colour) + len(masks), 0, 0, 0, 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) if palette else b""
    return header + table + colour + masks


def build_icon():
    images = []
    for size in (48, 32, 16):
        pixels = draw(size)
        for bpp in (4, 8, 24):
            images.append((size, bpp, encode_image(pixels, bpp)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, bpp, data in images:
        colours = 16 if bpp == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "src", "dialog", "res", "Brantel.ico")
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "wb") as f:
        f.write(build_icon())


if __name__ == "__main__":
    main()
