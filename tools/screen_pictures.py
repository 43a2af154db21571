#!/usr/bin/env python3
"""Pictures of TARSEN's screens, made from the real program.

    screen_pictures.py pictures DIRECTORY   drives build/tarsen in tmux at 80x25
                                            and writes the four pictures there
    screen_pictures.py render [CAPTURE]     one screen captured with
                                            `tmux capture-pane -p -e` (standard
                                            input without CAPTURE) as SVG on
                                            standard output

A picture is an SVG of the 80x25 text screen in VGA proportions (cells of
9x16): each cell's background in its DOS colour, the text in a monospace font
in its foreground colour, and the line-drawing and block characters drawn as
shapes, so that lines join whatever font the viewer has.
"""

import os
import re
import sys
from xml.sax.saxutils import escape

COLUMNS, ROWS = 80, 25
CELL_WIDTH, CELL_HEIGHT = 9, 16
BASELINE = 12
FONT = "'DejaVu Sans Mono', Menlo, Consolas, 'Liberation Mono', monospace"
FONT_SIZE = 14

# The 16 colours of the DOS text screen (the VGA palette), by DOS number.
DOS_COLOURS = [
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
]
# ANSI colour order (red before blue) to DOS order (blue before red).
ANSI_TO_DOS = [0, 4, 2, 6, 1, 5, 3, 7]
DEFAULT_FOREGROUND, DEFAULT_BACKGROUND = 7, 0


class Cell:
    __slots__ = ("char", "foreground", "background")

    def __init__(self, char=" ", foreground=DEFAULT_FOREGROUND, background=DEFAULT_BACKGROUND):
        self.char, self.foreground, self.background = char, foreground, background


class Pen:
    """The colours that SGR sequences set, carried from cell to cell. Blink
    and the other attributes a still picture cannot show are passed over."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.foreground, self.background = None, None  # None: the terminal's default
        self.bold = self.reverse = False

    def apply(self, parameters):
        codes = [int(p) if p else 0 for p in parameters.split(";")] if parameters else [0]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code == 0:
                self.reset()
            elif code == 1:
                self.bold = True
            elif code == 22:
                self.bold = False
            elif code == 7:
                self.reverse = True
            elif code == 27:
                self.reverse = False
            elif 30 <= code <= 37:
                self.foreground = ANSI_TO_DOS[code - 30]
            elif 90 <= code <= 97:
                self.foreground = ANSI_TO_DOS[code - 90] + 8
            elif code == 39:
                self.foreground = None
            elif 40 <= code <= 47:
                self.background = ANSI_TO_DOS[code - 40]
            elif 100 <= code <= 107:
                self.background = ANSI_TO_DOS[code - 100] + 8
            elif code == 49:
                self.background = None
            elif code in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                colour = codes[i + 2]
                dos = ANSI_TO_DOS[colour % 8] + (8 if colour >= 8 else 0) if colour < 16 else None
                if code == 38:
                    self.foreground = dos
                else:
                    self.background = dos
                i += 2
            i += 1

    def cell(self, char):
        foreground = DEFAULT_FOREGROUND if self.foreground is None else self.foreground
        background = DEFAULT_BACKGROUND if self.background is None else self.background
        if self.bold and foreground < 8:
            foreground += 8
        if self.reverse:
            foreground, background = background, foreground
        return Cell(char, foreground, background)


# Control sequences (SGR among them), character-set designations, other escapes.
ESCAPE = re.compile(r"\x1b\[([0-9;?]*)([A-Za-z])|\x1b[()*+].|\x1b[^\[()*+]")


def parse_capture(text):
    """The cells of a `capture-pane -p -e` capture: ROWS rows of COLUMNS cells.
    Attributes carry over from one line to the next, as tmux writes them."""
    pen = Pen()
    screen = []
    for line in text.split("\n")[:ROWS]:
        row = []
        position = 0
        for match in ESCAPE.finditer(line):
            row.extend(pen.cell(c) for c in line[position:match.start()])
            if match.group(2) == "m" and "?" not in match.group(1):
                pen.apply(match.group(1))
            position = match.end()
        row.extend(pen.cell(c) for c in line[position:])
        row = row[:COLUMNS]
        # tmux leaves out the blanks at the end of a line; they are in the last colours.
        row.extend(pen.cell(" ") for _ in range(COLUMNS - len(row)))
        screen.append(row)
    while len(screen) < ROWS:
        screen.append([Cell() for _ in range(COLUMNS)])
    return screen


# Line drawing: for each character the weight of its arms, up, down, left,
# right: 0 none, 1 single, 2 double.
BOX_ARMS = {
    "─": (0, 0, 1, 1), "│": (1, 1, 0, 0), "┌": (0, 1, 0, 1), "┐": (0, 1, 1, 0),
    "└": (1, 0, 0, 1), "┘": (1, 0, 1, 0), "├": (1, 1, 0, 1), "┤": (1, 1, 1, 0),
    "┬": (0, 1, 1, 1), "┴": (1, 0, 1, 1), "┼": (1, 1, 1, 1),
    "═": (0, 0, 2, 2), "║": (2, 2, 0, 0), "╔": (0, 2, 0, 2), "╗": (0, 2, 2, 0),
    "╚": (2, 0, 0, 2), "╝": (2, 0, 2, 0), "╠": (2, 2, 0, 2), "╣": (2, 2, 2, 0),
    "╦": (0, 2, 2, 2), "╩": (2, 0, 2, 2), "╬": (2, 2, 2, 2),
    "╒": (0, 1, 0, 2), "╓": (0, 2, 0, 1), "╕": (0, 1, 2, 0), "╖": (0, 2, 1, 0),
    "╘": (1, 0, 0, 2), "╙": (2, 0, 0, 1), "╛": (1, 0, 2, 0), "╜": (2, 0, 1, 0),
    "╞": (1, 1, 0, 2), "╟": (2, 2, 0, 1), "╡": (1, 1, 2, 0), "╢": (2, 2, 1, 0),
    "╤": (0, 1, 2, 2), "╥": (0, 2, 1, 1), "╧": (1, 0, 2, 2), "╨": (2, 0, 1, 1),
    "╪": (1, 1, 2, 2), "╫": (2, 2, 1, 1),
}
LINE = 2  # width of a line, and of the gap between the two of a double line
# Block elements: the part of the cell filled, (x, y, width, height) in cell
# fractions, and the share of the foreground colour.
BLOCKS = {
    "█": ((0, 0, 1, 1), 1.0), "▀": ((0, 0, 1, 0.5), 1.0), "▄": ((0, 0.5, 1, 0.5), 1.0),
    "▌": ((0, 0, 0.5, 1), 1.0), "▐": ((0.5, 0, 0.5, 1), 1.0),
    "░": ((0, 0, 1, 1), 0.25), "▒": ((0, 0, 1, 1), 0.5), "▓": ((0, 0, 1, 1), 0.75),
}


def rect(x, y, width, height, colour, opacity=None):
    shown = f' fill-opacity="{opacity}"' if opacity is not None else ""
    return f'<rect x="{x:g}" y="{y:g}" width="{width:g}" height="{height:g}" fill="{colour}"{shown}/>'


def box_shapes(arms, x, y, foreground, background):
    """A line-drawing character as rectangles. A double line is a band three
    lines wide with its middle cut out again in the background colour, which
    makes the corners and junctions of double lines join as they should."""
    up, down, left, right = arms
    cx, cy = x + CELL_WIDTH / 2, y + CELL_HEIGHT / 2
    half = LINE / 2
    double_across = {"vertical": left == 2 or right == 2, "horizontal": up == 2 or down == 2}
    bands, cuts, lines = [], [], []

    def arm(weight, vertical, towards_start):
        # From the cell's edge to its centre, along one axis.
        if weight == 0:
            return
        centre, edge_start, edge_end = (cy, y, y + CELL_HEIGHT) if vertical else (cx, x, x + CELL_WIDTH)
        across = cx if vertical else cy
        perpendicular_double = double_across["vertical" if vertical else "horizontal"]
        perpendicular = (left or right) if vertical else (up or down)
        opposite = (down if towards_start else up) if vertical else (right if towards_start else left)

        def span(reach):
            start, end = (edge_start, centre + reach) if towards_start else (centre - reach, edge_end)
            return (across - width / 2, start, width, end - start) if vertical else (start, across - width / 2, end - start, width)

        if weight == 1:
            width = LINE
            reach = -half if perpendicular_double else half
            lines.append(span(reach))
        else:
            width = 3 * LINE
            # Past the centre to the outer line of a double line across, or to
            # the edge of a single one.
            bands.append(span(1.5 * LINE if perpendicular_double else half))
            width = LINE
            # A double line that ends on a single one across is closed there;
            # otherwise its gap runs on through the centre.
            closed = perpendicular and not perpendicular_double and opposite != 2
            cuts.append(span(-half if closed else half))

    arm(up, True, True)
    arm(down, True, False)
    arm(left, False, True)
    arm(right, False, False)
    shapes = [rect(*s, foreground) for s in bands]
    shapes += [rect(*s, background) for s in cuts]
    shapes += [rect(*s, foreground) for s in lines]
    return shapes


def render_svg(screen, title="TARSEN", cursor=None):
    """The screen as SVG; cursor, (row, column) from 1, draws the DOS cursor
    (the cell's two lowest lines) where the program shows one."""
    width, height = COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">',
        f"<title>{escape(title)}</title>",
        rect(0, 0, width, height, DOS_COLOURS[DEFAULT_BACKGROUND]),
    ]
    # Backgrounds: one rectangle per run of cells of one colour on a row.
    for r, row in enumerate(screen):
        c = 0
        while c < COLUMNS:
            colour = row[c].background
            end = c
            while end < COLUMNS and row[end].background == colour:
                end += 1
            if colour != DEFAULT_BACKGROUND:
                out.append(rect(c * CELL_WIDTH, r * CELL_HEIGHT, (end - c) * CELL_WIDTH, CELL_HEIGHT,
                                DOS_COLOURS[colour]))
            c = end
    # Drawn characters, then text: runs of glyphs of one colour without blanks.
    text = []
    for r, row in enumerate(screen):
        c = 0
        while c < COLUMNS:
            cell = row[c]
            x, y = c * CELL_WIDTH, r * CELL_HEIGHT
            foreground, background = DOS_COLOURS[cell.foreground], DOS_COLOURS[cell.background]
            if cell.char in BOX_ARMS:
                out.extend(box_shapes(BOX_ARMS[cell.char], x, y, foreground, background))
            elif cell.char in BLOCKS:
                (bx, by, bw, bh), share = BLOCKS[cell.char]
                out.append(rect(x + bx * CELL_WIDTH, y + by * CELL_HEIGHT, bw * CELL_WIDTH, bh * CELL_HEIGHT,
                                foreground, None if share == 1.0 else share))
            elif cell.char != " ":
                end = c
                while (end < COLUMNS and row[end].char != " " and row[end].char not in BOX_ARMS
                       and row[end].char not in BLOCKS and row[end].foreground == cell.foreground):
                    end += 1
                xs = " ".join(str(i * CELL_WIDTH) for i in range(c, end))
                glyphs = escape("".join(row[i].char for i in range(c, end)))
                text.append(f'<text x="{xs}" y="{y + BASELINE}" fill="{foreground}">{glyphs}</text>')
                c = end
                continue
            c += 1
    if cursor:
        row, column = cursor
        cell = screen[row - 1][column - 1]
        out.append(rect((column - 1) * CELL_WIDTH, row * CELL_HEIGHT - 3, CELL_WIDTH, 2,
                        DOS_COLOURS[cell.foreground]))
    out.append(f'<g font-family="{FONT}" font-size="{FONT_SIZE}">')
    out.extend(text)
    out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def make_pictures(directory):
    """Stages the demo (build/make_demo), runs the real program in tmux and
    writes one picture per screen shown in the README."""
    import shutil
    import subprocess
    import tempfile
    import time

    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
    from tmuxdriver import Terminal, program

    demo = tempfile.mkdtemp(prefix="tarsen-pictures-")
    try:
        subprocess.run([program("make_demo"), demo], check=True, capture_output=True,
                       env=dict(os.environ, TARSEN_SOURCE_DIR=os.path.join(here, "..")))
        env = {"TARSEN_DRIVES": "C=" + demo, "LANG": "C.UTF-8"}
        os.makedirs(directory, exist_ok=True)

        def picture(term, name, title, wait_for=None):
            if wait_for:
                term.wait_for(wait_for)
            time.sleep(0.3)  # the last cells of the frame
            row, column, visible = term.cursor()
            with open(os.path.join(directory, name), "w", encoding="utf-8") as svg:
                svg.write(render_svg(parse_capture(term.screen(colours=True)), title,
                                     (row, column) if visible else None))
            print("wrote", os.path.join(directory, name))

        def main_menu(term):
            term.wait_for("Looks inside the Quick Libraries")
            term.send(" ")
            term.wait_for("What TARSEN does")
            term.send(" ")
            term.wait_for("Main Menu")

        with Terminal([program("tarsen")], cwd=demo, env=env) as term:
            main_menu(term)
            picture(term, "main-menu.svg", "TARSEN: the main menu", "Press the key of your choice")
            term.send("3")
            term.wait_for("Output Destination")
            term.send("s")
            term.wait_for("Enter name of Quick Library to display:")
            term.send_line("graphics")
            picture(term, "symbol-listing.svg", "TARSEN: the symbols of GRAPHICS.QLB on the screen",
                    "Press any key to continue")
            term.send(" ")
            term.wait_for("Main Menu")
            term.send("2")
            term.wait_for("Output Destination")
            term.send("s")
            picture(term, "directory-listing.svg", "TARSEN: the Quick Libraries of a directory",
                    "Press Any Key to Continue")
            term.send(" ")
            term.wait_for("Main Menu")
            term.send("1")
            term.wait_for("Set Global Defaults")
            term.send_line("C:\\QB\\LIBS")
            term.send_line("3")
            term.wait_until(lambda: term.cursor()[0] == 11, what="the cursor on the third entry")
            picture(term, "defaults-form.svg", "TARSEN: the defaults form, two values typed")
    finally:
        shutil.rmtree(demo, ignore_errors=True)


def main(argv):
    if len(argv) == 3 and argv[1] == "pictures":
        make_pictures(argv[2])
        return 0
    if len(argv) in (2, 3) and argv[1] == "render":
        if len(argv) == 3:
            with open(argv[2], encoding="utf-8") as capture:
                text = capture.read()
        else:
            text = sys.stdin.read()
        sys.stdout.write(render_svg(parse_capture(text)))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
