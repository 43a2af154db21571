"""The console layer on a real terminal (tmux at 80x25) through console_probe:
glyphs and colours of a screen image, key codes, the break key, the terminal
handed back."""

import os
import re
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxdriver import Terminal, program  # noqa: E402

PROBE = program("console_probe")

# The glyphs of code page 437 0x00-0x1F and 0x7F; the rest is Python's cp437.
LOW_GLYPHS = (" \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
              "\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC")


def glyph(code):
    if code < 0x20:
        return LOW_GLYPHS[code]
    if code == 0x7F:
        return "\u2302"
    return bytes([code]).decode("cp437")


# ANSI colour of each DOS colour 0-7 (DOS: blue, green, cyan, red, magenta, brown).
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def expected_colours(attribute):
    foreground = ANSI[attribute & 7] + (8 if attribute & 8 else 0)
    return foreground, ANSI[(attribute >> 4) & 7], bool(attribute & 0x80)


def parse_cells(capture, rows=25):
    """capture-pane -p -e output as rows of (character, foreground, background, blink)."""
    state = {"fg": None, "bg": None, "blink": False}

    def apply(parameters):
        codes = [int(p) if p else 0 for p in parameters.split(";")]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                state.update(fg=None, bg=None, blink=False)
            elif c == 5:
                state["blink"] = True
            elif c == 25:
                state["blink"] = False
            elif 30 <= c <= 37:
                state["fg"] = c - 30
            elif 90 <= c <= 97:
                state["fg"] = c - 90 + 8
            elif c == 39:
                state["fg"] = None
            elif 40 <= c <= 47:
                state["bg"] = c - 40
            elif 100 <= c <= 107:
                state["bg"] = c - 100 + 8
            elif c == 49:
                state["bg"] = None
            elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                state["fg" if c == 38 else "bg"] = codes[i + 2]
                i += 2
            i += 1

    result = []
    for line in capture.split("\n")[:rows]:
        cells = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b":
                m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
                if not m:
                    raise AssertionError(f"unexpected sequence {line[i:i + 10]!r}")
                apply(m.group(1))
                i += m.end()
                continue
            cells.append((line[i], state["fg"], state["bg"], state["blink"]))
            i += 1
        result.append(cells)
    return result


def screen_image(cells):
    """A screen-image file: 0xFD, segment 0xB800, offset 0, length, the cells."""
    data = bytearray()
    for character, attribute in cells:
        data += bytes([character, attribute])
    n = len(data)
    return bytes([0xFD, 0x00, 0xB8, 0, 0, n & 0xFF, n >> 8]) + bytes(data)


class ConsoleProbe(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tarsen-probe-")

    def test_image_glyphs_and_colours_exactly_as_its_bytes_say(self):
        cells = []
        for i in range(25 * 80):
            cells.append((i % 256, (i * 7 + i // 256) % 256))
        # A double-line box on the first row.
        box = [0xC9] + [0xCD] * 78 + [0xBB]
        for column, code in enumerate(box):
            cells[column] = (code, 0x1E)
        path = os.path.join(self.dir, "probe.ovl")
        with open(path, "wb") as f:
            f.write(screen_image(cells))
        with Terminal([PROBE, path]) as term:
            term.wait_for("Press a key to go on")
            shown = parse_cells(term.screen(colours=True))
            self.assertEqual(term.rows()[0], "\u2554" + "\u2550" * 78 + "\u2557")
            for row in range(24):  # row 25 carries the probe's own prompt
                for column in range(80):
                    character, attribute = cells[row * 80 + column]
                    where = f"row {row + 1} column {column + 1}"
                    if column >= len(shown[row]):
                        # capture-pane leaves out blanks at the end of a row
                        self.assertIn(glyph(character), (" ", "\u00A0"), where)
                        continue
                    got_char, fg, bg, blink = shown[row][column]
                    want = glyph(character)
                    if want == "\u00A0":
                        self.assertIn(got_char, (" ", "\u00A0"), where)
                    else:
                        self.assertEqual(got_char, want, where)
                    self.assertEqual((fg, bg, blink), expected_colours(attribute),
                                     f"{where} attribute {attribute:#04x}")

    def test_plain_ascii_where_the_locale_is_not_utf8(self):
        with Terminal([PROBE], env={"LANG": "C", "LC_ALL": "C"}) as term:
            term.wait_for("Press a key to go on")
            rows = term.rows()
            self.assertEqual(rows[0], "+" + "=" * 78 + "+")
            self.assertEqual(rows[1][0], "|")
            self.assertTrue(all(ord(c) < 128 for c in term.screen()))

    def test_a_terminal_terminfo_does_not_know_works_as_xterm(self):
        with Terminal([f"TERM=no-such-terminal {PROBE}; echo status=$?"], shell_first=True) as term:
            term.wait_for("Press a key to go on")
            self.assertIn("\u2554\u2550\u2550", term.screen())
            self.start_key_loop(term, wait_first=False)
            term.send("F1")
            term.send("Home")
            term.wait_for("key 0 71")
            self.assertEqual(self.key_lines(term), ["key 0 59", "key 0 71"])
            term.send("q")
            term.wait_for("status=0")

    def start_key_loop(self, term, wait_first=True):
        if wait_first:
            term.wait_for("Press a key to go on")
        term.send("x")
        term.wait_for("Type a line:")
        term.send("hi")
        term.send("Enter")
        term.wait_for("Press keys (Esc or q leaves):")

    def key_lines(self, term):
        return [line.strip() for line in term.rows() if line.startswith("key")]

    def test_keys_become_dos_codes_and_unknown_sequences_no_key(self):
        with Terminal([PROBE]) as term:
            self.start_key_loop(term)
            self.assertIn("You typed: [hi]", term.screen())
            # tmux's own sequences for its keys (TERM=tmux-256color inside).
            tmux_keys = [("F1", "key 0 59"), ("Up", "key 0 72"), ("Down", "key 0 80"),
                         ("Left", "key 0 75"), ("Right", "key 0 77"), ("Home", "key 0 71"),
                         ("End", "key 0 79"), ("DC", "key 0 83"), ("IC", "key 0 82"),
                         ("PPage", "key 0 73"), ("NPage", "key 0 81"), ("F12", "key 0 134"),
                         ("S-F1", "key 0 84"), ("M-a", "key 0 30")]
            for key, _ in tmux_keys:
                term.send(key)
            term.wait_until(lambda: len(self.key_lines(term)) >= len(tmux_keys), what="tmux keys")
            self.assertEqual(self.key_lines(term), [codes for _, codes in tmux_keys])

            # What xterm, rxvt and the Linux console send, typed as raw bytes;
            # unknown sequences in between produce nothing.
            raw = [(b"\x1b[A", "key 0 72"), (b"\x1b[B", "key 0 80"), (b"\x1b[C", "key 0 77"),
                   (b"\x1b[D", "key 0 75"), (b"\x1bOA", "key 0 72"), (b"\x1bOP", "key 0 59"), (b"\x1b[11~", "key 0 59"), (b"\x1b[[A", "key 0 59"),
                   (b"\x1b[H", "key 0 71"), (b"\x1b[F", "key 0 79"), (b"\x1bOH", "key 0 71"),
                   (b"\x1b[1~", "key 0 71"), (b"\x1b[4~", "key 0 79"), (b"\x1b[3~", "key 0 83"),
                   (b"\x1b[99~", None), (b"\x1b[1;9X", None), (b"\x1b[?5c", None),
                   (b"\x1b[1;5P", "key 0 94"), (b"a", "key 97")]
            for data, _ in raw:
                term.send_raw(data)
            wanted = [codes for _, codes in raw if codes]
            term.wait_until(lambda: self.key_lines(term)[-1:] == ["key 97"], what="raw keys")
            lines = self.key_lines(term)
            self.assertEqual(lines[-len(wanted):], wanted)

            term.send_raw(b"\x1b")  # Esc alone, as xterm sends it
            self.assertEqual(term.exit_status(), 0)
            self.assertEqual(self.key_lines(term)[-1], "key 27")

    def test_break_key_ends_with_130_and_hands_the_terminal_back(self):
        before = os.path.join(self.dir, "before")
        after = os.path.join(self.dir, "after")
        line = (f"stty -a > {before}; {PROBE}; echo status=$?; stty -a > {after}")
        with Terminal([line], shell_first=True) as term:
            term.wait_for("Press a key to go on")
            term.send("C-c")
            term.wait_for("Hit any key to return to system")
            self.assertIn("*Break*", term.screen())
            term.send("z")
            term.wait_for("status=130")
            term.wait_until(lambda: os.path.exists(after) and os.path.getsize(after) > 0, what="stty -a")
            with open(before) as b, open(after) as a:
                self.assertEqual(b.read(), a.read())
            # The last screen stays; the shell carries on at the program's cursor.
            rows = term.rows()
            hint = next(i for i, r in enumerate(rows) if r.startswith("Hit any key to return to system"))
            self.assertTrue(rows[hint + 1].startswith("status=130"), rows)
            self.assertTrue(any("\u263A \u263B \u2665" in r for r in rows[:hint]), rows)
            self.assertTrue(term.cursor()[2], "cursor shown again")

    def probe_pid(self, term):
        children = term.pane_children()
        self.assertEqual(len(children), 1)
        return children[0]

    def test_signals_hand_the_terminal_back(self):
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV):
            with self.subTest(signal=signal_number):
                before = os.path.join(self.dir, f"before{signal_number}")
                after = os.path.join(self.dir, f"after{signal_number}")
                line = f"stty -a > {before}; {PROBE}; echo status=$?; stty -a > {after}"
                with Terminal([line], shell_first=True) as term:
                    term.wait_for("Press a key to go on")
                    os.kill(self.probe_pid(term), signal_number)
                    term.wait_for(f"status={128 + signal_number}")
                    term.wait_until(lambda: os.path.exists(after) and os.path.getsize(after) > 0,
                                    what="stty -a")
                    with open(before) as b, open(after) as a:
                        self.assertEqual(b.read(), a.read())
                    self.assertTrue(term.cursor()[2], "cursor shown again")
                    self.assertIn("\u263A \u263B \u2665", term.screen())  # the last screen stays

    def test_stopped_it_hands_the_terminal_back_continued_it_takes_it_again(self):
        before = os.path.join(self.dir, "before")
        stopped = os.path.join(self.dir, "stopped")
        with Terminal([f"stty -a > {before}; {PROBE}; echo status=$?"], shell_first=True) as term:
            term.wait_for("Press a key to go on")
            os.kill(self.probe_pid(term), signal.SIGTSTP)
            term.wait_for("Stopped")
            term.send_line(f"stty -a > {stopped}")
            term.wait_until(lambda: os.path.exists(stopped) and os.path.getsize(stopped) > 0, what="stty -a")
            with open(before) as b, open(stopped) as s:
                self.assertEqual(b.read(), s.read())
            term.send_line("fg")
            term.wait_until(lambda: "Stopped" not in term.screen(), what="repainted")
            self.assertIn("TARSEN console probe", term.screen())
            term.send("x")
            term.wait_for("Type a line:")
            term.send("Enter")
            term.wait_for("Press keys")
            term.send("Escape")
            term.wait_for("key 27")
            # (the shell dropped the rest of the stopped command line)
            after = os.path.join(self.dir, "after")
            term.send_line(f"stty -a > {after}")
            term.wait_until(lambda: os.path.exists(after) and os.path.getsize(after) > 0, what="stty -a")
            with open(before) as b, open(after) as a:
                self.assertEqual(b.read(), a.read())

    def test_too_small_a_terminal_shows_a_notice_until_resized(self):
        with Terminal([PROBE]) as term:
            term.wait_for("Press a key to go on")
            term.tmux("resize-window", "-x", "60", "-y", "20")
            term.wait_for("80x25")
            term.tmux("resize-window", "-x", "80", "-y", "25")
            term.wait_for("Press a key to go on")
            self.assertNotIn("80x25", term.screen())
            self.assertIn("TARSEN console probe", term.screen())

    def test_output_before_the_first_clear_appears_below_the_command_and_stays(self):
        missing = os.path.join(self.dir, "missing.ovl")
        with Terminal([f"echo one; echo two; {PROBE} {missing}; echo status=$?"], shell_first=True) as term:
            term.wait_for("status=0")
            rows = [r.rstrip() for r in term.rows()]
            at = rows.index("one")
            self.assertEqual(rows[at + 1], "two")
            self.assertEqual(rows[at + 2], f"No image {missing}")
            self.assertEqual(rows[at + 3], "status=0")
            self.assertTrue(rows[at - 1].endswith(f"echo status=$?"), rows)

    def test_output_from_the_bottom_row_keeps_the_lines_in_order(self):
        missing = os.path.join(self.dir, "missing.ovl")
        with Terminal([f"seq 40; {PROBE} {missing}; echo status=$?"], shell_first=True) as term:
            term.wait_for("status=0")
            rows = [r.rstrip() for r in term.rows()]
            at = rows.index("40")
            self.assertEqual(rows[at + 1:at + 3], [f"No image {missing}", "status=0"], rows)

if __name__ == "__main__":
    unittest.main()
