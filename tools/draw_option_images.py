#!/usr/bin/env python3
"""Draws the option tree's image strip: twelve 16x16 pictures side by side in one
192x16 bitmap, 4 bits per pixel with the standard 16-colour palette, magenta background
(the transparency mask). Cell n is at x = 16 * n:

   0 empty box              6 empty circle under a red cross
   1 ticked box             7 dotted circle under a red cross
   2 empty circle           8 small window, blue title bar and list lines
   3 circle with a dot      9 magnifying glass
   4 empty box, red cross  10 white field with the letter a
   5 ticked box, red cross 11 white field with the letter a and a drop arrow

Usage: draw_option_images.py [OUTPUT]   (default: src/treeoptions/res/option_images.bmp)
Standard library only; the output is byte-for-byte the same on every run.
"""

import os
import struct
import sys

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)

CELL = 16
CELLS = 12
WIDTH, HEIGHT = CELL * CELLS, CELL


class Cell:
    """One 16x16 picture, magenta everywhere until drawn on."""

    def __init__(self):
        self.px = [[MAGENTA] * CELL for _ in range(CELL)]

    def put(self, x, y, colour):
        if 0 <= x < CELL and 0 <= y < CELL:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):  # filled, inclusive corners
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y0, colour)
            self.put(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.put(x0, y, colour)
            self.put(x1, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(CELL):
            for x in range(CELL):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def pattern(self, x0, y0, rows, colour):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == "#":
                    self.put(x0 + dx, y0 + dy, colour)


def box(c, ticked):
    c.rect(2, 2, 13, 13, WHITE)
    c.frame(2, 2, 13, 13, BLACK)
    if ticked:
        c.pattern(4, 4, [
            "      #",
            "     ##",
            "#   ###",
            "## ### ",
            "#####  ",
            " ###   ",
            "  #    ",
        ], BLACK)


def circle(c, dotted):
    c.disc(7.5, 7.5, 6.4, BLACK)
    c.disc(7.5, 7.5, 5.4, WHITE)
    if dotted:
        c.disc(7.5, 7.5, 2.9, BLACK)


def red_cross(c):
    # Thin enough that the box or circle beneath stays recognisable.
    for i in range(3, 13):
        c.put(i, i, RED)
        c.put(i + 1, i, RED)
        c.put(15 - i, i, RED)
        c.put(14 - i, i, RED)


def window(c):
    c.rect(1, 2, 14, 13, WHITE)
    c.frame(1, 2, 14, 13, GRAY)
    c.rect(2, 3, 13, 5, NAVY)          # title bar
    c.rect(11, 4, 12, 4, WHITE)        # a button on the title bar
    for y in (7, 9, 11):               # list lines
        c.rect(3, y, 12, y, BLUE)


def magnifier(c):
    c.disc(6, 6, 5.2, BLACK)
    c.disc(6, 6, 4.0, CYAN)
    c.rect(4, 4, 5, 4, WHITE)          # a glint on the lens
    for i in range(9, 15):             # the handle
        c.put(i, i, OLIVE)
        c.put(i + 1, i, BLACK)
        c.put(i, i + 1, BLACK)


LETTER_A = [
    " ### ",
    "    #",
    " ####",
    "#   #",
    " ####",
]


def field(c, x1):
    c.rect(1, 3, x1, 12, WHITE)
    c.frame(1, 3, x1, 12, GRAY)
    c.pattern(3, 5, LETTER_A, BLACK)


def edit_field(c):
    field(c, 14)


def combo_field(c):
    field(c, 14)
    c.rect(10, 4, 13, 11, SILVER)      # the drop button
    c.frame(9, 3, 14, 12, GRAY)
    c.pattern(10, 7, ["####", " ## "], BLACK)


def draw():
    cells = [Cell() for _ in range(CELLS)]
    box(cells[0], False)
    box(cells[1], True)
    circle(cells[2], False)
    circle(cells[3], True)
    box(cells[4], False)
    box(cells[5], True)
    circle(cells[6], False)
    circle(cells[7], True)
    for n in (4, 5, 6, 7):
        red_cross(cells[n])
    window(cells[8])
    magnifier(cells[9])
    edit_field(cells[10])
    combo_field(cells[11])
    return cells


def bitmap(cells):
    stride = WIDTH // 2                # 96 bytes, already a multiple of four
    rows = []
    for y in range(HEIGHT - 1, -1, -1):  # bottom-up
        line = [cells[x // CELL].px[y][x % CELL] for x in range(WIDTH)]
        rows.append(bytes((line[i] << 4) | line[i + 1] for i in range(0, WIDTH, 2)))
    pixels = b"".join(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    assert len(pixels) == stride * HEIGHT
    return header + info + palette + pixels


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        top, "src", "treeoptions", "res", "option_images.bmp")
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with open(out, "wb") as f:
        f.write(bitmap(draw()))


if __name__ == "__main__":
    main()
