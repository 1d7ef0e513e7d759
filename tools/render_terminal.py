#!/usr/bin/env python3
"""Renders a terminal screen captured with colours (tmux capture-pane -p -e) to a PNG:
one cell per column, the 8/16/256 and direct colours and bold/reverse of the SGR
sequences, wide East Asian characters over two cells.

Usage: render_terminal.py CAPTURE.txt OUTPUT.png COLUMNS ROWS
Needs Python's PIL (Debian: python3-pil), DejaVu Sans Mono and WenQuanYi Micro Hei.
"""

import re
import sys
import unicodedata

from PIL import Image, ImageDraw, ImageFont

MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
MONO_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
WIDE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
SIZE = 16

# The 16 colours of a light-on-dark terminal.
PALETTE = [
    (0x1E, 0x1E, 0x1E), (0xCD, 0x31, 0x31), (0x0D, 0xBC, 0x79), (0xE5, 0xE5, 0x10),
    (0x24, 0x72, 0xC8), (0xBC, 0x3F, 0xBC), (0x11, 0xA8, 0xCD), (0xE5, 0xE5, 0xE5),
    (0x66, 0x66, 0x66), (0xF1, 0x4C, 0x4C), (0x23, 0xD1, 0x8B), (0xF5, 0xF5, 0x43),
    (0x3B, 0x8E, 0xEA), (0xD6, 0x70, 0xD6), (0x29, 0xB8, 0xDB), (0xFF, 0xFF, 0xFF),
]
DEFAULT_FG = (0xD4, 0xD4, 0xD4)
DEFAULT_BG = (0x1E, 0x1E, 0x1E)


def colour_256(n):
    if n < 16:
        return PALETTE[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    v = 8 + 10 * (n - 232)
    return (v, v, v)


class Cell:
    def __init__(self, ch, fg, bg, bold, wide):
        self.ch, self.fg, self.bg, self.bold, self.wide = ch, fg, bg, bold, wide


def apply_sgr(params, state):
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.update(fg=None, bg=None, bold=False, reverse=False)
        elif c == 1:
            state["bold"] = True
        elif c == 22:
            state["bold"] = False
        elif c == 7:
            state["reverse"] = True
        elif c == 27:
            state["reverse"] = False
        elif 30 <= c <= 37:
            state["fg"] = PALETTE[c - 30]
        elif 90 <= c <= 97:
            state["fg"] = PALETTE[c - 90 + 8]
        elif c == 39:
            state["fg"] = None
        elif 40 <= c <= 47:
            state["bg"] = PALETTE[c - 40]
        elif 100 <= c <= 107:
            state["bg"] = PALETTE[c - 100 + 8]
        elif c == 49:
            state["bg"] = None
        elif c in (38, 48) and i + 1 < len(codes):
            key = "fg" if c == 38 else "bg"
            if codes[i + 1] == 5 and i + 2 < len(codes):
                state[key] = colour_256(codes[i + 2])
                i += 2
            elif codes[i + 1] == 2 and i + 4 < len(codes):
                state[key] = tuple(codes[i + 2:i + 5])
                i += 4
        i += 1


def parse(text, columns, rows):
    grid = [[Cell(" ", None, None, False, False) for _ in range(columns)] for _ in range(rows)]
    state = {"fg": None, "bg": None, "bold": False, "reverse": False}
    for y, line in enumerate(text.split("\n")[:rows]):
        x = 0
        for token in re.finditer(r"\x1b\[([0-9;]*)m|\x1b\[[0-9;?]*[A-Za-z]|(.)", line):
            if token.group(1) is not None or token.group(2) is None:
                if token.group(1) is not None:
                    apply_sgr(token.group(1), state)
                continue
            ch = token.group(2)
            wide = unicodedata.east_asian_width(ch) in ("W", "F")
            fg, bg = state["fg"] or DEFAULT_FG, state["bg"] or DEFAULT_BG
            if state["reverse"]:
                fg, bg = bg, fg
            if x < columns:
                grid[y][x] = Cell(ch, fg, bg, state["bold"], wide)
                if wide and x + 1 < columns:
                    grid[y][x + 1] = Cell("", fg, bg, state["bold"], False)
            x += 2 if wide else 1
        # A row ends in the colours it had; the rest of it keeps the default background.
    return grid


def render(grid, output):
    mono = ImageFont.truetype(MONO, SIZE)
    bold = ImageFont.truetype(MONO_BOLD, SIZE)
    wide = ImageFont.truetype(WIDE, SIZE)
    left, top, right, bottom = mono.getbbox("M")
    cell_w = round(mono.getlength("M"))
    cell_h = SIZE + 6
    margin = 12
    rows, columns = len(grid), len(grid[0])
    image = Image.new("RGB", (columns * cell_w + 2 * margin, rows * cell_h + 2 * margin),
                      DEFAULT_BG)
    draw = ImageDraw.Draw(image)
    for y, row in enumerate(grid):
        for x, cell in enumerate(row):
            px, py = margin + x * cell_w, margin + y * cell_h
            span = 2 if cell.wide else 1
            draw.rectangle([px, py, px + span * cell_w - 1, py + cell_h - 1],
                           fill=cell.bg or DEFAULT_BG)
    for y, row in enumerate(grid):
        for x, cell in enumerate(row):
            if not cell.ch or cell.ch == " ":
                continue
            px, py = margin + x * cell_w, margin + y * cell_h
            ch = cell.ch
            if ch in "─│┌┐└┘":
                draw_box_char(draw, ch, px, py, cell_w, cell_h, cell.fg or DEFAULT_FG)
                continue
            font = wide if cell.wide else (bold if cell.bold else mono)
            dy = 2 if not cell.wide else 1
            draw.text((px, py + dy), ch, font=font, fill=cell.fg or DEFAULT_FG)
    image.save(output)


def draw_box_char(draw, ch, px, py, w, h, colour):
    """Box lines from edge to edge of the cell, so they join without gaps."""
    cx, cy = px + w // 2, py + h // 2
    if ch in "─┌┐└┘":
        x0 = cx if ch in "┌└" else px
        x1 = cx if ch in "┐┘" else px + w - 1
        draw.line([x0, cy, x1, cy], fill=colour)
    if ch in "│┌┐└┘":
        y0 = cy if ch in "┌┐" else py
        y1 = cy if ch in "└┘" else py + h - 1
        draw.line([cx, y0, cx, y1], fill=colour)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        text = f.read()
    render(parse(text, int(sys.argv[3]), int(sys.argv[4])), sys.argv[2])


if __name__ == "__main__":
    main()
