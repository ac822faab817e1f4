"""A text-screen canvas for drawing the art: cells of a CP437 character and
ANSI-BBS colours, a layer of half-cell "pixels" drawn with the half blocks,
the two lettering fonts, and the writer of the .ANS form.

Colours are ANSI numbers 0-7 (black, red, green, brown, blue, magenta, cyan,
grey); a foreground may be bright. Rows and columns are 1-based. A canvas is
79 columns wide: nothing is ever written in column 80, where a terminal
would wrap before the line end.
"""

BLACK, RED, GREEN, BROWN, BLUE, MAGENTA, CYAN, GREY = range(8)
WIDTH = 79

# Characters that have no Unicode twin in Python's cp437 codec.
SPECIAL = {"\u2665": 3, "\u2666": 4, "\u2663": 5, "\u2660": 6}
HEART, DIAMOND, CLUB, SPADE = "\u2665", "\u2666", "\u2663", "\u2660"
FULL, UPPER, LOWER, LEFT, RIGHT = "\u2588", "\u2580", "\u2584", "\u258c", "\u2590"
LIGHT, MEDIUM, DARK = "\u2591", "\u2592", "\u2593"


def to_cp437(text):
    out = bytearray()
    for ch in text:
        if ch in SPECIAL:
            out.append(SPECIAL[ch])
        else:
            out += ch.encode("cp437")
    return bytes(out)


class Colour:
    """A foreground colour: an ANSI number and whether it is the bright one."""

    def __init__(self, index, bright=False):
        self.index, self.bright = index, bright

    def __eq__(self, other):
        return isinstance(other, Colour) and (self.index, self.bright) == (other.index, other.bright)

    def __hash__(self):
        return hash((self.index, self.bright))


def c(index, bright=False):
    return Colour(index, bright)


class Cell:
    __slots__ = ("ch", "fg", "bg")

    def __init__(self, ch=" ", fg=None, bg=BLACK):
        self.ch, self.fg, self.bg = ch, fg or c(GREY), bg

    def blank(self):
        return self.ch == " " and self.bg == BLACK


class Canvas:
    def __init__(self, rows):
        self.rows = rows
        self.cells = [[Cell() for _ in range(WIDTH)] for _ in range(rows)]
        self.pixels = {}

    def cell(self, row, col):
        return self.cells[row - 1][col - 1]

    def inside(self, row, col):
        return 1 <= row <= self.rows and 1 <= col <= WIDTH

    def text(self, row, col, text, fg=None, bg=None):
        """Writes text; bg None keeps each cell's background."""
        for i, ch in enumerate(text):
            if not self.inside(row, col + i):
                raise ValueError("text leaves the canvas at row %d col %d" % (row, col + i))
            cell = self.cell(row, col + i)
            cell.ch, cell.fg = ch, fg or c(GREY)
            if bg is not None:
                cell.bg = bg

    def centre(self, row, text, fg=None, bg=None, left=1, right=WIDTH):
        self.text(row, left + (right - left + 1 - len(text)) // 2, text, fg, bg)

    def fill(self, row, col, height, width, ch=" ", fg=None, bg=BLACK):
        for r in range(row, row + height):
            for k in range(col, col + width):
                cell = self.cell(r, k)
                cell.ch, cell.fg, cell.bg = ch, fg or c(GREY), bg

    # --- the pixel layer: two pixels a cell, top and bottom -------------
    def px(self, x, y, colour):
        """Sets the pixel at 1-based column x and 0-based half-row y."""
        if 1 <= x <= WIDTH and 0 <= y < 2 * self.rows:
            self.pixels[(x, y)] = colour

    def px_rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.px(xx, yy, colour)

    def flush(self):
        """Draws the pixels into the cells over what is there, then clears them."""
        touched = {(x, y // 2) for (x, y) in self.pixels}
        for x, r in touched:
            cell = self.cells[r][x - 1]
            under_top, under_bottom = self._halves(cell)
            top = self.pixels.get((x, 2 * r), under_top)
            bottom = self.pixels.get((x, 2 * r + 1), under_bottom)
            self._half_cell(cell, top, bottom)
        self.pixels = {}

    @staticmethod
    def _halves(cell):
        """The colours a cell shows in its top and bottom halves (a text
        character counts as its background)."""
        if cell.ch == UPPER:
            return cell.fg, c(cell.bg)
        if cell.ch == LOWER:
            return c(cell.bg), cell.fg
        if cell.ch == FULL:
            return cell.fg, cell.fg
        return c(cell.bg), c(cell.bg)

    @staticmethod
    def _half_cell(cell, top, bottom):
        if top == bottom:
            if top.bright:
                cell.ch, cell.fg = FULL, top
            else:
                cell.ch, cell.bg = " ", top.index
            return
        # A background can only be a dark colour: the bright half is the glyph.
        if not bottom.bright:
            cell.ch, cell.fg, cell.bg = UPPER, top, bottom.index
        elif not top.bright:
            cell.ch, cell.fg, cell.bg = LOWER, bottom, top.index
        else:
            cell.ch, cell.fg, cell.bg = UPPER, top, bottom.index

    def lettering(self, font, text, x, y, colours, shadow=None, gap=1):
        """Draws text in a pixel font with its top-left pixel at (x, y); colours
        gives one colour per pixel row, or is a function of the set of lit
        pixels and a pixel's place. An optional shadow falls one pixel
        right and one down. Returns the width in pixels."""
        glyphs = [font[ch] for ch in text]
        width = sum(len(g[0]) for g in glyphs) + gap * (len(glyphs) - 1)
        lit = set()
        cx = x
        for g in glyphs:
            for gy, line in enumerate(g):
                for gx, p in enumerate(line):
                    if p != " ":
                        lit.add((cx + gx, y + gy))
            cx += len(g[0]) + gap
        if shadow is not None:
            for (px, py) in lit:
                if (px + 1, py + 1) not in lit:
                    self.px(px + 1, py + 1, shadow)
        for (px, py) in lit:
            if callable(colours):
                self.px(px, py, colours(lit, px, py, py - y))
            else:
                self.px(px, py, colours[(py - y) % len(colours)])
        return width

    # --- writing -------------------------------------------------------------
    def used_rows(self):
        for r in range(self.rows, 0, -1):
            if any(not cell.blank() for cell in self.cells[r - 1]):
                return r
        return 0

    def ansi(self, rows=None):
        """The .ANS bytes: a reset, each row with its CR LF, a final reset."""
        rows = self.used_rows() if rows is None else rows
        out = bytearray(b"\x1b[0m")
        state = (c(GREY), BLACK)
        for r in range(1, rows + 1):
            line = self.cells[r - 1]
            last = max((i for i, cell in enumerate(line) if not cell.blank()), default=-1)
            i = 0
            while i <= last:
                cell = line[i]
                if cell.blank():
                    # A run of blanks is passed over: the game clears the screen first.
                    run = 0
                    while i + run <= last and line[i + run].blank():
                        run += 1
                    if run >= 4:
                        out += b"\x1b[%dC" % run
                        i += run
                        continue
                fg = cell.fg if cell.ch != " " else state[0]
                out += sgr(state, (fg, cell.bg))
                state = (fg, cell.bg)
                out += to_cp437(cell.ch)
                i += 1
            if state != (c(GREY), BLACK):
                out += b"\x1b[0m"
                state = (c(GREY), BLACK)
            out += b"\r\n"
        out += b"\x1b[0m"
        return bytes(out)


def sgr(old, new):
    """The shortest SGR that turns attribute old into new (or nothing)."""
    (ofg, obg), (nfg, nbg) = old, new
    if (ofg, obg) == (nfg, nbg):
        return b""
    parts = []
    if ofg.bright and not nfg.bright:
        parts.append("0")
        ofg, obg = c(GREY), BLACK
    if nfg.bright and not ofg.bright:
        parts.append("1")
    if nfg.index != ofg.index:
        parts.append(str(30 + nfg.index))
    if nbg != obg:
        parts.append(str(40 + nbg))
    return ("\x1b[" + ";".join(parts) + "m").encode("ascii") if parts else b""


def plain(lines):
    """The .ASC bytes: ASCII lines with CR LF ends, checked for width."""
    out = []
    for line in lines:
        line = line.rstrip()
        if len(line) > WIDTH or any(not 32 <= ord(ch) <= 126 for ch in line):
            raise ValueError("not a plain line of at most 79 columns: %r" % line)
        out.append(line + "\r\n")
    return "".join(out).encode("ascii")
