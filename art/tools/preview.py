#!/usr/bin/python3
"""Renders art screens to PNG pictures for a look at them without a BBS
terminal: an 80x25 VGA text screen, cleared first, fed the file's bytes
(SGR colours, cursor forward, CR, LF; other sequences are skipped).

    preview.py OUT.png art/ZEP_1.ANS [art/ZEP_1.ASC ...]

Several files are stacked into one picture. Needs Pillow (Debian's
python3-pil) and the DejaVu Sans Mono font; the block and shade characters
are drawn as shapes so they tile the way they do on a real screen.
"""
import sys

from PIL import Image, ImageDraw, ImageFont

COLS, ROWS = 80, 25
CW, CH = 9, 16
VGA = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
       (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255), (255, 85, 255), (85, 255, 255),
       (255, 255, 255)]
SUITS = {3: "\u2665", 4: "\u2666", 5: "\u2663", 6: "\u2660"}
FONT = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 14)


def glyph(byte):
    if byte in SUITS:
        return SUITS[byte]
    if byte < 32:
        return " "
    return bytes([byte]).decode("cp437")


def run(data):
    """Feeds bytes to a blank screen; returns rows of (byte, fg, bg) cells."""
    screen = [[(32, 7, 0) for _ in range(COLS)] for _ in range(ROWS)]
    row = col = 0
    fg, bg, bold = 7, 0, False
    i = 0
    while i < len(data):
        b = data[i]
        if b == 0x1B and i + 1 < len(data) and data[i + 1] == ord("["):
            j = i + 2
            while j < len(data) and not 0x40 <= data[j] <= 0x7E:
                j += 1
            params = data[i + 2:j].decode("ascii", "replace")
            final = chr(data[j]) if j < len(data) else ""
            nums = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else [0]
            if final == "m":
                for n in nums:
                    if n == 0:
                        fg, bg, bold = 7, 0, False
                    elif n == 1:
                        bold = True
                    elif 30 <= n <= 37:
                        fg = n - 30
                    elif 40 <= n <= 47:
                        bg = n - 40
            elif final == "C":
                col = min(COLS - 1, col + max(1, nums[0]))
            i = j + 1
            continue
        if b == 13:
            col = 0
        elif b == 10:
            row += 1
            if row == ROWS:
                screen.pop(0)
                screen.append([(32, 7, 0) for _ in range(COLS)])
                row = ROWS - 1
        else:
            if col == COLS:
                col, row = 0, row + 1
                if row == ROWS:
                    screen.pop(0)
                    screen.append([(32, 7, 0) for _ in range(COLS)])
                    row = ROWS - 1
            screen[row][col] = (b, fg + (8 if bold else 0), bg)
            col += 1
        i += 1
    return screen


def draw_cell(draw, x, y, byte, fg, bg):
    f, k = VGA[fg], VGA[bg]
    draw.rectangle([x, y, x + CW - 1, y + CH - 1], fill=k)
    if byte == 219:
        draw.rectangle([x, y, x + CW - 1, y + CH - 1], fill=f)
    elif byte == 223:
        draw.rectangle([x, y, x + CW - 1, y + CH // 2 - 1], fill=f)
    elif byte == 220:
        draw.rectangle([x, y + CH // 2, x + CW - 1, y + CH - 1], fill=f)
    elif byte == 221:
        draw.rectangle([x, y, x + CW // 2 - 1, y + CH - 1], fill=f)
    elif byte == 222:
        draw.rectangle([x + CW // 2, y, x + CW - 1, y + CH - 1], fill=f)
    elif byte in (176, 177, 178):
        step = {176: 4, 177: 2, 178: 4}[byte]
        for py in range(CH):
            for px in range(CW):
                on = (px + 2 * (py % 2)) % step == 0 if byte != 177 else (px + py) % 2 == 0
                if byte == 178:
                    on = not on
                if on:
                    draw.point((x + px, y + py), fill=f)
    else:
        draw.text((x, y), glyph(byte), font=FONT, fill=f)


def main():
    out, paths = sys.argv[1], sys.argv[2:]
    image = Image.new("RGB", (COLS * CW, ROWS * CH * len(paths) + 4 * (len(paths) - 1)), (60, 60, 60))
    draw = ImageDraw.Draw(image)
    for n, path in enumerate(paths):
        data = open(path, "rb").read().split(b"\x1a")[0]
        if path.upper().endswith(".ASC"):
            data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        top = n * (ROWS * CH + 4)
        for r, cells in enumerate(run(data)):
            for c, (byte, fg, bg) in enumerate(cells):
                draw_cell(draw, c * CW, top + r * CH, byte, fg, bg)
    image.save(out)


if __name__ == "__main__":
    main()
