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

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from canvas import (BLACK, BLUE, BROWN, CLUB, CYAN, DARK, DIAMOND, FULL, GREEN, GREY, HEART, LIGHT, LOWER, MAGENTA,
                    MEDIUM, RED, SPADE, UPPER, WIDTH, Canvas, c, plain)
from fonts import BIG, SMALL

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

RED_SUITS = (HEART, DIAMOND)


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
    half of its edge in the bright colour with marks (white, or blue on a
    white chip), its lower half dark."""
    marks = c(BLUE, True) if colour == GREY else c(GREY, True)
    for n in range(count):
        row = bottom_row - n
        for k in range(width):
            mark = k in ((1, 3) if n % 2 == 0 else (0, 2, 4))
            ink = marks if mark else c(colour, True)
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


# The heading letters: white at the top fading into gold.
HEADING = [WHITE, WHITE, YELLOW, YELLOW, YELLOW]


def small_width(words):
    return sum(len(SMALL[ch][0]) for ch in words) + len(words) - 1


def heading(cv, words, y, colours=HEADING, shadow=None, left=1, right=WIDTH):
    """A SMALL-lettered heading centred between left and right, its top
    pixel on half-row y; with its shadow it takes three rows."""
    x = left + (right - left + 1 - small_width(words)) // 2
    if colours is HEADING and y % 2 == 1:
        # Two bright colours cannot share a cell: keep each pair of pixel
        # rows in one colour.
        colours = [WHITE, YELLOW, YELLOW, YELLOW, YELLOW]
    cv.lettering(SMALL, words, x, y, colours, shadow)
    cv.flush()
    return x


def rail_line(cv, row, left=1, right=WIDTH):
    """A straight rail one row high: the bright lip over the wood."""
    cv.fill(row, left, 1, right - left + 1, UPPER, c(BROWN, True), BROWN)


def plaque(cv, row, text):
    """A brass plate on the rail with a line of text on it."""
    cv.centre(row, " " + text + " ", c(GREY, True), BROWN)


def panel(cv, title, caption, pips=(SPADE, HEART)):
    """The heading of a listing screen, five rows: the title in gold on the
    felt between two big pips, and the rail with a caption plate."""
    felt(cv, 1, 4)
    x = heading(cv, title, 2)
    if x > 12:  # room for the pips beside the title
        for x, suit in ((3, pips[0]), (WIDTH - 9, pips[1])):
            pip(cv, x, 0 if suit == SPADE else 1, suit, c(RED) if suit in RED_SUITS else c(BLACK))
    rail_line(cv, 5)
    plaque(cv, 5, caption)


def box_lines(title, caption=None, label="TABLEWIN"):
    """The plain heading: the title spaced out in a box, and a caption."""
    spaced = " ".join(title)
    inner = "  " + spaced.ljust(62 - len(label)) + label + "  "
    lines = ["  .-" + "-" * (len(inner) - 2) + "-.", "  |" + inner + "|", "  '-" + "-" * (len(inner) - 2) + "-'"]
    if caption:
        lines.append("     " + caption)
    return lines


def small_lines(words, indent=2, scale=1):
    """A heading in the SMALL letters for plain terminals: five lines of #."""
    rows = []
    for r in range(5):
        line = " ".join(SMALL[ch][r] for ch in words)
        rows.append(" " * indent + "".join(ch * scale for ch in line.replace(" ", " ")))
    return [r.replace("#", "#") for r in rows]


def big_lines(indent=1):
    """TABLEWIN in the big letters for plain terminals, five lines: a line
    holds two pixel rows."""
    rows = ["  ".join(BIG[ch][r] for ch in "TABLEWIN") for r in range(10)]
    marks = {(True, True): "#", (True, False): '"', (False, True): "_", (False, False): " "}
    out = []
    for i in range(0, 10, 2):
        out.append(" " * indent + "".join(marks[(a != " ", b != " ")] for a, b in zip(rows[i], rows[i + 1])))
    return out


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
    # The plain form ends on row 8: the sign-on dialogue box starts there.
    return cv, big_lines() + [
        "          Blackjack pays 3 to 2   *   Dealer stands on all 17s",
        "                        - multi-node blackjack -",
        "",
    ]


def zep_2():
    """Final standings: five rows; the game draws the hands from row 6."""
    cv = Canvas(5)
    panel(cv, "FINAL STANDINGS", "the round is over", (SPADE, DIAMOND))
    return cv, box_lines("FINAL STANDINGS")


def zep_3():
    """Competing BBSs: eight rows; the boards of the league, linked."""
    cv = Canvas(8)
    panel(cv, "COMPETING BBSs", "the boards of the league", (CLUB, HEART))
    suits = (SPADE, HEART, DIAMOND, CLUB, SPADE)
    for i, suit in enumerate(suits):
        col = 5 + i * 15
        cv.text(6, col, LOWER * 7, c(CYAN))
        cv.text(7, col, FULL, c(CYAN))
        cv.text(7, col + 1, "  " + suit + "  ", c(RED, True) if suit in RED_SUITS else c(GREY, True), BLUE)
        cv.text(7, col + 6, FULL, c(CYAN))
        cv.text(8, col, UPPER * 7, c(CYAN))
        cv.text(8, col + 2, "\u2580\u2588\u2580", c(CYAN))
        if i < len(suits) - 1:
            cv.text(7, col + 7, "\u2500" * 8, c(BROWN, True))
    return cv, box_lines("COMPETING BBSs", "The boards of the league") + [
        "",
        "    [ BBS ]------[ BBS ]------[ BBS ]------[ BBS ]------[ BBS ]",
    ]


def zep_4():
    """All players in this tournament: five rows."""
    cv = Canvas(5)
    panel(cv, "ALL PLAYERS", "in this tournament", (SPADE, HEART))
    return cv, box_lines("ALL PLAYERS", "in this tournament")


def zep_5():
    """Players in the on-line game: ten rows; the table seen from above,
    the dealer's chip tray on the straight edge, the betting spots along
    the curve."""
    cv = Canvas(10)
    panel(cv, "AT THE TABLE", "every node, one table", (DIAMOND, CLUB))
    middle, half, depth = 40, 30, 6
    for x in range(middle - half, middle + half + 1):
        bottom = 11 + round(depth * (1 - ((x - middle) / half) ** 2) ** 0.5)
        for y in range(11, bottom + 1):
            cv.px(x, y, c(GREEN))
        cv.px(x, bottom + 1, c(BROWN, True))
        cv.px(x, bottom + 2, c(BROWN))
    cv.flush()
    tray = (RED, BLUE, BLACK, GREY, RED, BLUE, BLACK, GREY, RED, BLUE, BLACK)
    for i, colour in enumerate(tray):
        cv.px(35 + i, 11, c(colour, colour != BLACK))
    cv.flush()
    cv.centre(7, "BLACKJACK PAYS 3 TO 2", c(BROWN, True), GREEN)
    for col, row in ((17, 7), (25, 8), (33, 9), (47, 9), (55, 8), (63, 7)):
        cv.text(row, col, "\u25a0", c(GREY, True), GREEN)
    return cv, box_lines("AT THE TABLE", "Players in the on-line game")


def zep_6():
    """View scores: ten rows; chip stacks standing like a winners' podium."""
    cv = Canvas(10)
    panel(cv, "VIEW SCORES", "how the tournament stands", (HEART, SPADE))
    felt(cv, 6, 10)
    stacks = ((26, 3, BLUE, "2nd"), (37, 4, RED, "1st"), (48, 2, GREY, "3rd"))
    for col, height, colour, place in stacks:
        chip_stack(cv, col, 9, height, colour, 6)
        cv.text(10, col + 2, place, c(BROWN, True), GREEN)
    for col, suit in ((10, SPADE), (12, HEART), (66, DIAMOND), (68, CLUB)):
        cv.text(8, col, suit, c(RED) if suit in RED_SUITS else c(BLACK), GREEN)
    return cv, box_lines("VIEW SCORES", "How the tournament stands") + [
        "",
        "                          ___",
        "                   ___   |1st|",
        "                  |2nd|  |   |   ___",
        "                  |   |  |   |  |3rd|",
    ]


def zep_7():
    """Rules of the tournament: eleven rows; three sevens on the felt."""
    cv = Canvas(11)
    panel(cv, "THE RULES", "of the tournament", (CLUB, DIAMOND))
    felt(cv, 6, 11)
    for i, suit in enumerate((SPADE, HEART, DIAMOND)):
        card(cv, 6, 25 + i * 10, "7", suit, width=9, height=4)
    chip_stack(cv, 8, 11, 4, RED, 5)
    chip_stack(cv, 14, 11, 2, BLUE, 5)
    chip_stack(cv, 62, 11, 3, BLACK, 5)
    chip_stack(cv, 68, 11, 5, RED, 5)
    return cv, box_lines("THE RULES", "of the tournament") + [
        "",
        "                    .-------.  .-------.  .-------.",
        "                    | 7     |  | 7     |  | 7     |",
        "                    | spade |  | heart |  |diamond|",
        "                    '-------'  '-------'  '-------'",
    ]


def zep_8():
    """Goodbye: up to 24 rows; row 10, columns 1-60 stay blank for the
    prompt."""
    cv = Canvas(21)
    felt(cv, 1, 8)
    banner(cv, 1.5)
    cv.centre(7, "THANKS FOR PLAYING", c(GREY, True), GREEN)
    rail(cv, 8, rise=3)
    suits_line(cv, 10, 66)
    heading(cv, "COME BACK SOON", 23)
    card(cv, 15, 8, "K", HEART)
    card(cv, 15, 13, "A", HEART, over=True)
    chip_stack(cv, 60, 21, 5, RED, 5)
    chip_stack(cv, 66, 21, 3, BLUE, 5)
    chip_stack(cv, 72, 21, 4, BLACK, 5)
    cv.text(17, 29, "A new day brings your", c(GREY))
    cv.text(18, 29, "daily money.", c(GREY))
    cv.text(19, 29, "The wealthiest player", c(GREY))
    cv.text(20, 29, "when the tournament ends", c(GREY))
    cv.text(21, 29, "wins.", c(BROWN, True))
    return cv, big_lines() + [
        "",
        "                        Thanks for playing!",
        "",
        "        A new day brings your daily money. The wealthiest player",
        "        when the tournament ends wins.  Come back soon.",
    ]


def zep_9():
    """Information and instructions: thirteen rows; a suited blackjack."""
    cv = Canvas(12)
    panel(cv, "INFORMATION", "how to play at this table", (SPADE, DIAMOND))
    felt(cv, 6, 12)
    card(cv, 6, 24, "J", HEART)
    card(cv, 6, 31, "A", HEART, over=True)
    chip_stack(cv, 4, 12, 5, RED, 6)
    chip_stack(cv, 11, 12, 3, BLUE, 6)
    chip_stack(cv, 63, 12, 4, GREY, 6)
    chip_stack(cv, 70, 12, 6, RED, 6)
    cv.text(8, 46, "NATURAL", c(BROWN, True), GREEN)
    cv.text(9, 46, "BLACKJACK", c(BROWN, True), GREEN)
    cv.text(10, 46, "ace and ten-card", c(GREY, True), GREEN)
    cv.text(11, 46, "of one suit", c(GREY, True), GREEN)
    return cv, box_lines("INFORMATION", "How to play at this table") + [
        "",
        "                         .-------.  .-------.",
        "          natural        | J     |  | A     |",
        "         blackjack       | heart |  | heart |",
        "                         '-------'  '-------'",
    ]


def zep_10():
    cv = Canvas(5)
    panel(cv, "PLAYER SCORES", "the players of one board", (DIAMOND, SPADE))
    return cv, box_lines("PLAYER SCORES", "The players of one board")


def zep_11():
    cv = Canvas(5)
    panel(cv, "TABLEWIN", "multi-node blackjack", (SPADE, HEART))
    return cv, box_lines("TABLEWIN", label="multi-node blackjack")


def zep_12():
    cv = Canvas(5)
    panel(cv, "TOP 15 PLAYERS", "across the whole league", (HEART, CLUB))
    return cv, box_lines("TOP 15 PLAYERS", "Across the whole league")


def zep_13():
    cv = Canvas(5)
    panel(cv, "BBS STANDINGS", "the boards of the league", (CLUB, DIAMOND))
    return cv, box_lines("BBS STANDINGS", "The boards of the league")


def zep_14():
    cv = Canvas(5)
    panel(cv, "SEND A MESSAGE", "a note to another player", (SPADE, DIAMOND))
    return cv, box_lines("SEND A MESSAGE", "A note to another player")


def zep_15():
    cv = Canvas(5)
    panel(cv, "YOUR MESSAGES", "notes from other players", (HEART, SPADE))
    return cv, box_lines("YOUR MESSAGES", "Notes from other players")


def zep_keys():
    """Key help for RIP callers: two rows, shown after a clear screen."""
    cv = Canvas(2)
    suits_line(cv, 1, 2)
    cv.text(1, 11, "TABLEWIN", c(BROWN, True))
    cv.text(1, 21, "Press the letter shown beside a choice to pick it.", c(GREY))
    cv.text(2, 21, "At the table, ", c(GREY))
    cv.text(2, 35, "/", c(GREY, True))
    cv.text(2, 37, "opens the command menu while you wait.", c(GREY))
    return cv, ["TABLEWIN   Press the letter shown beside a choice to pick it.",
                "           At the table, / opens the command menu while you wait."]


# The instructions, as (kind, text): a section heading or a line of text.
INSTRUCTIONS = [
    ("head", "THE TABLE"),
    ("text", "Every node of this BBS sits at one shared table. Each round you bet"),
    ("text", "between the table's minimum and maximum; the default bet is offered"),
    ("text", "first. The dealer stands on all 17s, soft 17 too."),
    ("head", "YOUR HAND"),
    ("text", "Blackjack pays 3 to 2. You may double on your first two cards: one"),
    ("text", "more card, and your bet is doubled. You may split a pair, into as many"),
    ("text", "as 4 hands."),
    ("head", "BONUSES"),
    ("text", "Two bonuses pay extra: the Natural blackjack bonus, for a suited"),
    ("text", "blackjack (ace and ten-card of the same suit), and the Three 7's bonus."),
    ("head", "CHAT"),
    ("text", "While you wait for your turn you can chat with the other players."),
    ("text", "\"/\" opens the command menu: whisper to one player, list the players"),
    ("text", "at the table, or help."),
    ("head", "THE TOURNAMENT"),
    ("text", "Every player starts with the same starting money and gets daily money"),
    ("text", "on each new day played. The wealthiest player when the tournament"),
    ("text", "ends wins. Top players and BBSs are listed in bulletins."),
]


def zep_bj():
    """The instructions: at most 23 rows; a key prompt follows."""
    cv = Canvas(23)
    felt(cv, 1, 3)
    heading(cv, "HOW TO PLAY", 1)
    suits_line(cv, 2, 5, c(BLACK), GREEN)
    suits_line(cv, 2, WIDTH - 10, c(BLACK), GREEN)
    rail_line(cv, 4)
    suits = [SPADE, HEART, DIAMOND, CLUB, SPADE]
    row = 5
    for kind, text in INSTRUCTIONS:
        if kind == "head":
            suit = suits.pop(0)
            cv.text(row, 2, suit, c(RED, True) if suit in RED_SUITS else c(GREY, True))
            cv.text(row, 4, text, c(BROWN, True))
        else:
            cv.text(row, 6, text, c(GREY))
        row += 1
    lines = ["  H O W   T O   P L A Y   *   T A B L E W I N", ""]
    for kind, text in INSTRUCTIONS:
        lines.append(("  " + text) if kind == "head" else ("    " + text))
    return cv, lines


SCREENS = {
    "ZEP_1": zep_1, "ZEP_2": zep_2, "ZEP_3": zep_3, "ZEP_4": zep_4, "ZEP_5": zep_5, "ZEP_6": zep_6,
    "ZEP_7": zep_7, "ZEP_8": zep_8, "ZEP_9": zep_9, "ZEP_10": zep_10, "ZEP_11": zep_11, "ZEP_12": zep_12,
    "ZEP_13": zep_13, "ZEP_14": zep_14, "ZEP_15": zep_15, "ZEP_KEYS": zep_keys, "ZEP_BJ": zep_bj,
}


def main():
    only = sys.argv[1:]
    for name, draw in SCREENS.items():
        if only and name not in only:
            continue
        cv, lines = draw()
        with open(os.path.join(ART, name + ".ANS"), "wb") as f:
            f.write(cv.ansi(cv.rows))
        with open(os.path.join(ART, name + ".ASC"), "wb") as f:
            f.write(plain(lines))


if __name__ == "__main__":
    main()
