"""The picture tool renders a known small screen, captured with its colour
escapes as tmux writes them, to the expected SVG; and it reads the colours
back as the DOS colours the program drew.

After a deliberate change of the rendering, make the expected picture anew
and look at it before committing it:

    tools/screen_pictures.py render tests/tools/fixtures/small-screen.capture \\
        > tests/tools/fixtures/small-screen.svg
"""

import os
import sys
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import screen_pictures  # noqa: E402

FIXTURES = os.path.join(HERE, "fixtures")
SVG = "{http://www.w3.org/2000/svg}"

# DOS colours by name.
BLACK, BLUE, CYAN, RED, MAGENTA, BROWN, GREY = 0, 1, 3, 4, 5, 6, 7
LIGHT_BLUE, YELLOW, WHITE = 9, 14, 15


def fixture(name):
    with open(os.path.join(FIXTURES, name), encoding="utf-8") as f:
        return f.read()


class ScreenPictures(unittest.TestCase):
    def setUp(self):
        self.screen = screen_pictures.parse_capture(fixture("small-screen.capture"))

    def test_renders_the_known_screen_to_the_expected_svg(self):
        self.assertEqual(screen_pictures.render_svg(self.screen), fixture("small-screen.svg"))

    def test_reads_the_cells_in_their_dos_colours(self):
        cases = [
            # row, column (from 0), character, foreground, background, why
            (0, 0, "╔", CYAN, BLACK, "ANSI 36 is DOS cyan"),
            (0, 6, "T", WHITE, BLUE, "bright foreground, ANSI 44 is DOS blue"),
            (1, 1, "r", RED, BLACK, "colours carry over from the line before; ANSI 31 is DOS red"),
            (1, 4, "b", BLUE, BLACK, "ANSI 34 is DOS blue"),
            (1, 8, "b", LIGHT_BLUE, BLACK, "bold makes a dark foreground bright"),
            (1, 12, " ", CYAN, BLACK, "bold ends"),
            (1, 79, " ", CYAN, BLACK, "the blanks tmux leaves out are in the last colours"),
            (2, 18, "<", BLACK, CYAN, "reverse video"),
            (2, 21, "█", YELLOW, BLACK, "reverse ends; a bright foreground"),
            (3, 1, "═", MAGENTA, BLACK, "a reset, then ANSI 35"),
            (3, 6, "k", GREY, BLACK, "the terminal's default colours are light grey on black"),
            (24, 0, " ", GREY, BLACK, "rows the capture lacks are blank"),
        ]
        self.assertEqual(len(self.screen), 25)
        self.assertTrue(all(len(row) == 80 for row in self.screen))
        for row, column, char, foreground, background, why in cases:
            cell = self.screen[row][column]
            self.assertEqual((cell.char, cell.foreground, cell.background), (char, foreground, background), why)

    def test_reads_indexed_colours_and_passes_other_escapes_over(self):
        cases = [
            ("\x1b[38;5;12mX", LIGHT_BLUE, BLACK),
            ("\x1b[48;5;3mX", GREY, BROWN),
            ("\x1b[5m\x1b[4mX", GREY, BLACK),
            ("\x1b[?25l\x1b(BX", GREY, BLACK),
        ]
        for capture, foreground, background in cases:
            cell = screen_pictures.parse_capture(capture)[0][0]
            self.assertEqual((cell.char, cell.foreground, cell.background), ("X", foreground, background), repr(capture))

    def test_the_picture_is_80_by_25_cells_of_9_by_16_with_its_text_escaped(self):
        root = ElementTree.fromstring(screen_pictures.render_svg(self.screen, title="A <title>"))
        self.assertEqual((root.get("width"), root.get("height")), ("720", "400"))
        self.assertEqual(root.find(SVG + "title").text, "A <title>")
        texts = {t.text: t for t in root.iter(SVG + "text")}
        self.assertIn("<&>", texts)
        self.assertEqual(texts["<&>"].get("x"), "162 171 180")
        self.assertEqual(texts["<&>"].get("fill"), screen_pictures.DOS_COLOURS[BLACK])
        # Line drawing and blocks are shapes, never text.
        self.assertFalse(any(set(t.text) & set("═║╔╟─█░") for t in root.iter(SVG + "text")))

    def test_a_visible_cursor_is_drawn_at_the_foot_of_its_cell(self):
        plain = screen_pictures.render_svg(self.screen)
        with_cursor = screen_pictures.render_svg(self.screen, cursor=(2, 13))
        added = set(with_cursor.splitlines()) - set(plain.splitlines())
        self.assertEqual(added, {'<rect x="108" y="29" width="9" height="2" fill="#00aaaa"/>'})


if __name__ == "__main__":
    unittest.main()
