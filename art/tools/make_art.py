#!/usr/bin/env python3
"""Draws Tablewin's art screens and writes them under art/: ZEP_*.ANS (CP437,
ANSI-BBS colour) and ZEP_*.ASC (plain ASCII). The files it writes are the
sources the build packs into the art libraries; run it again after changing
a drawing here:

    python3 art/tools/make_art.py

Each screen leaves free the rows and columns the game prints over; the
limits are noted next to each drawing and checked by the shell tests.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from canvas import (BLACK, BLUE, BROWN, CLUB, CYAN, DARK, DIAMOND, FULL, GREEN, GREY, HEART, LIGHT, LOWER, MAGENTA,
                    MEDIUM, RED, SPADE, UPPER, WIDTH, Canvas, c, plain)
from fonts import BIG, SMALL

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

RED_SUITS = (HEART, DIAMOND)
GOLD = [c(BROWN, True), c(BROWN, True), c(BROWN, True), c(BROWN), c(BROWN)]
ICE = [c(GREY, True), c(CYAN, True), c(CYAN, True), c(CYAN), c(CYAN)]


# --- pieces of the table ------------------------------------------------------

WHITE, YELLOW, GOLD_DARK = c(GREY, True), c(BROWN, True), c(BROWN)


def gilt(lit, x, y, r):
    """Gold letters lit from above: a white lip on the upper strokes, dark
    gold on the lower part (r is the pixel row inside the letter)."""
    if (x, y - 1) not in lit:
        return WHITE if r < 5 else YELLOW
    if r >= 7:
        return GOLD_DARK
    return YELLOW


# The big suit pips in the middle of an ace, seven pixels wide.
PIPS = {
    SPADE: ["   #   ", "  ###  ", " ##### ", "#######", "#######", " ## ## ", "   #   ", "  ###  "],
    HEART: [" ## ## ", "#######", "#######", "#######", " ##### ", "  ###  ", "   #   "],
    DIAMOND: ["   #   ", "  ###  ", " ##### ", "#######", " ##### ", "  ###  ", "   #   "],
    CLUB: ["  ###  ", "  ###  ", "## # ##", "#######", "## # ##", "   #   ", "  ###  "],
}


def pip(cv, x, y, suit, colour):
    for dy, line in enumerate(PIPS[suit]):
        for dx, p in enumerate(line):
            if p == "#":
                cv.px(x + dx, y + dy, colour)
    cv.flush()


def card(cv, row, col, rank, suit, width=11, height=5, over=False):
    """A face-up card: a top edge half a row high on row, the face on the
    rows below it, a bottom edge half a row high. An ace carries a big pip.
    A card laid over another one (over) shows a thin dark line along its
    left edge."""
    ink = c(RED) if suit in RED_SUITS else c(BLACK)
    for k in range(col, col + width):
        cv.px(k, 2 * row - 1, c(GREY))
        cv.px(k, 2 * (row + height + 1) - 2, c(GREY))
    cv.flush()
    cv.fill(row + 1, col, height, width, bg=GREY)
    if suit in PIPS:
        cv.text(row + 1, col + 1, rank, ink, GREY)
        cv.text(row + 2, col + 1, suit, ink, GREY)
        cv.text(row + height, col + width - 2, rank, ink, GREY)
        cv.text(row + height - 1, col + width - 2, suit, ink, GREY)
        if rank == "A":
            pip(cv, col + (width - 7) // 2, 2 * row + (2 * height - len(PIPS[suit])) // 2, suit, ink)
        else:
            cv.text(row + 1 + height // 2, col + width // 2, suit, ink, GREY)
    if over:
        for r in range(row + 1, row + height + 1):
            cv.text(r, col, "\u2590", c(GREY), BLACK)


def card_back(cv, row, col, width=11, height=5, over=False):
    """A face-down card: a red lattice on blue inside a grey border."""
    card(cv, row, col, "", "", width, height, over)
    cv.fill(row + 1, col + 1, height, width - 2, MEDIUM, c(RED), BLUE)


def chip_stack(cv, col, bottom_row, count, colour, width=5):
    """A stack of chips seen from the side, one chip a row: the lit upper
    half of its edge in the bright colour with white marks, its lower half
    dark."""
    for n in range(count):
        row = bottom_row - n
        for k in range(width):
            mark = k in ((1, 3) if n % 2 == 0 else (0, 2, 4))
            ink = c(GREY, True) if mark else c(colour, True)
            cv.text(row, col + k, UPPER, ink, colour if colour != BLACK else BLACK)


def rail(cv, row, left=1, right=WIDTH, rise=0):
    """The padded rail along the players' side: a bright lip over dark wood,
    from the top of row down, curving up by rise half-rows towards the ends.
    Below the rail the screen is black again."""
    middle = (left + right) / 2
    half = (right - left) / 2
    for k in range(left, right + 1):
        lift = round(rise * ((k - middle) / half) ** 2)
        top = 2 * row - 2 - lift
        cv.px(k, top, c(BROWN, True))
        cv.px(k, top + 1, c(BROWN))
        cv.px(k, top + 2, c(BROWN))
        for y in range(top + 3, 2 * row + 2):
            cv.px(k, y, c(BLACK))
    cv.flush()


def felt(cv, top, bottom, left=1, right=WIDTH):
    cv.fill(top, left, bottom - top + 1, right - left + 1, bg=GREEN)


def suits_line(cv, row, col, fg_black=c(GREY, True), bg=None):
    for i, s in enumerate((SPADE, HEART, DIAMOND, CLUB)):
        ink = c(RED, True) if s in RED_SUITS else fg_black
        cv.text(row, col + 2 * i, s, ink, bg)


def heading(cv, words, row=1, colours=ICE, shadow=c(BLUE), left=1, right=WIDTH):
    """A SMALL-lettered heading, centred; its letters take three rows."""
    width = sum(len(SMALL[ch][0]) for ch in words) + len(words) - 1
    x = left + (right - left + 1 - width) // 2
    cv.lettering(SMALL, words, x, 2 * row - 1, colours, shadow)
    cv.flush()
    return x, width


def banner(cv, row, x=None, shadow=c(BLACK)):
    """TABLEWIN in the big letters from the top of row on (row may be a half
    row: 15.5 starts in the lower half of row 15); centred unless x."""
    width = sum(len(BIG[ch][0]) for ch in "TABLEWIN") + 2 * 7
    if x is None:
        x = 1 + (WIDTH - width - 1) // 2
    cv.lettering(BIG, "TABLEWIN", x, int(2 * row - 2), gilt, shadow, gap=2)
    cv.flush()
    return x, width


# --- the screens ----------------------------------------------------------------

def zep_1():
    """Main menu: the menu covers rows 1-14, columns 1-44, and a dialogue box
    rows 8-13, columns 5-75. Cards and chips top right, the table below."""
    cv = Canvas(24)
    # A natural: the ace and king of spades.
    card(cv, 1, 47, "K", SPADE)
    card(cv, 1, 52, "A", SPADE, over=True)
    chip_stack(cv, 66, 7, 5, RED, 4)
    chip_stack(cv, 71, 7, 3, BLACK, 4)
    chip_stack(cv, 76, 7, 4, BLUE, 4)
    cv.text(14, 50, "multi-node blackjack", c(CYAN))
    suits_line(cv, 14, 72)
    # The table: felt from row 15, the name on it, the rail along the bottom.
    felt(cv, 15, 24)
    banner(cv, 15.5)
    cv.centre(21, "BLACKJACK PAYS 3 TO 2", c(BROWN, True), GREEN)
    cv.centre(22, "DEALER STANDS ON ALL 17s", c(GREY), GREEN)
    rail(cv, 23, rise=4)
    return cv, [
        "  T A B L E W I N",
        "  ===============================================",
        "  Blackjack for every node of the board",
        "",
        "  Blackjack pays 3 to 2 * Dealer stands on all 17s",
        "",
    ]


SCREENS = {
    "ZEP_1": zep_1,
}


def main():
    only = sys.argv[1:]
    for name, draw in SCREENS.items():
        if only and name not in only:
            continue
        cv, lines = draw()
        with open(os.path.join(ART, name + ".ANS"), "wb") as f:
            f.write(cv.ansi())
        with open(os.path.join(ART, name + ".ASC"), "wb") as f:
            f.write(plain(lines))


if __name__ == "__main__":
    main()
