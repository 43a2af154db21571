"""TARSEN and its terminal: the terminal handed back at every end with clean
rows for the shell, the notice of a terminal too small, terminals that cannot
move their cursor or show colours, and an empty library name."""

import contextlib
import os
import re
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from demostage import DemoDirectory  # noqa: E402
from tmuxdriver import Terminal, program, run_on_a_terminal  # noqa: E402

TARSEN = program("tarsen")
# Typed into a shell, which shows the exit status after it.
THEN_STATUS = [TARSEN, ";", "echo", "status=$?"]
BOX_DRAWING = re.compile("[\u2500-\u257f]")
# SGR parameters that set a colour: 30-37, 38, 40-47, 48, 90-97, 100-107.
COLOUR = re.compile(r"\x1b\[(?:[0-9;]*;)?(?:3[0-8]|4[0-8]|9[0-7]|10[0-7])(?:;[0-9;]*)?m")


@contextlib.contextmanager
def on_the_demo(argv, **options):
    """A terminal running argv in a directory of the demo's files."""
    with DemoDirectory() as demo, Terminal(argv, cwd=demo.path, env=demo.environment(), **options) as term:
        yield term


class HandedBack(unittest.TestCase):
    def assert_clean_from_the_prompt(self, term, status):
        term.wait_for(f"status={status}")
        rows = term.rows()
        prompt = next(i for i, row in enumerate(rows) if row.startswith(f"status={status}"))
        for row in rows[prompt:]:
            self.assertIsNone(BOX_DRAWING.search(row), "\n".join(rows))
        self.assertIsNotNone(BOX_DRAWING.search("".join(rows[:prompt])), "the last screen stays above")
        return rows, prompt

    def test_after_the_break_key_on_the_main_menu_the_prompt_has_clean_rows(self):
        with on_the_demo(THEN_STATUS, shell_first=True) as term:
            term.to_main_menu(timeout=10)
            term.send("C-c")
            term.wait_for("Hit any key to return to system")
            term.send("z")
            rows, prompt = self.assert_clean_from_the_prompt(term, 130)
            self.assertTrue(rows[prompt - 1].startswith("Hit any key to return to system"), rows)
            self.assertTrue(term.cursor()[2], "cursor shown")

    def test_after_sigterm_the_prompt_has_clean_rows_too(self):
        with on_the_demo(THEN_STATUS, shell_first=True) as term:
            term.to_main_menu(timeout=10)
            os.kill(term.pane_children()[0], signal.SIGTERM)
            self.assert_clean_from_the_prompt(term, 128 + signal.SIGTERM)
            self.assertTrue(term.cursor()[2], "cursor shown")

    def test_a_library_not_found_stays_readable_above_the_prompt(self):
        with on_the_demo(THEN_STATUS, shell_first=True) as term:
            term.to_main_menu(timeout=10)
            term.send("3")
            term.wait_for("Output Destination")
            term.send("s")
            term.wait_for("Enter name of Quick Library to display:")
            term.send_line("nothing")
            term.wait_for("status=0")
            rows = [row.rstrip() for row in term.rows()]
            self.assertEqual(rows[1:3], ["File LIBS\\NOTHING.QLB not found.", "status=0"], rows)


class EmptyLibraryName(unittest.TestCase):
    def test_is_a_bad_file_name_reported_again_after_each_key(self):
        with on_the_demo([TARSEN]) as term:
            term.to_main_menu(timeout=10)
            term.send("3")
            term.wait_for("Output Destination")
            term.send("s")
            term.wait_for("Enter name of Quick Library to display:")
            term.send("Enter")
            term.wait_for("Press ENTER to continue")
            rows = [row.rstrip() for row in term.rows()]
            self.assertEqual(rows[1:3], ["(64) Bad File Name", "Press ENTER to continue"], rows)
            term.send("x")
            term.wait_until(lambda: term.rows()[4].startswith("Press ENTER to continue"), what="reported again")
            rows = [row.rstrip() for row in term.rows()]
            self.assertEqual(rows[3:5], ["(64) Bad File Name", "Press ENTER to continue"], rows)
            self.assertNotIn("not found", term.screen())
            term.send("C-c")
            term.wait_for("Hit any key to return to system")
            term.send("z")
            self.assertEqual(term.exit_status(), 130)


class TooSmall(unittest.TestCase):
    def test_the_notice_names_ctrl_c_and_keys_typed_meanwhile_do_nothing(self):
        with on_the_demo([TARSEN]) as term:
            term.to_main_menu(timeout=10)
            term.tmux("resize-window", "-x", "80", "-y", "24")
            term.wait_for("press Ctrl+C to leave")
            self.assertIn("80x25", term.screen())
            term.send("1")
            time.sleep(0.3)
            term.tmux("resize-window", "-x", "80", "-y", "25")
            term.wait_for("Main Menu")
            time.sleep(0.3)
            self.assertIn("Main Menu", term.screen(), "the form did not open")
            self.assertNotIn("Ctrl+C", term.screen())

    def test_ctrl_c_at_the_notice_leaves_at_once_with_a_clear_terminal(self):
        with on_the_demo(THEN_STATUS, shell_first=True, height=24) as term:
            term.wait_for("press Ctrl+C to leave")
            term.send("x")  # dropped: the title screen stays underneath
            term.send("C-c")
            term.wait_for("status=130")
            rows = [row.rstrip() for row in term.rows()]
            self.assertEqual(rows[0], "status=130", rows)
            self.assertNotIn("Ctrl+C", term.screen())


class TerminalTypes(unittest.TestCase):
    def test_a_terminal_that_cannot_move_its_cursor_is_refused_in_one_sentence(self):
        env = dict(os.environ, TERM="dumb")
        with DemoDirectory() as demo:
            status, error, written = run_on_a_terminal([TARSEN], demo.path, env)
        self.assertEqual(status, 2)
        self.assertEqual(written, b"")  # not a byte reaches the terminal
        lines = error.splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("tarsen: ") and "cursor" in lines[0], lines)

    def test_a_terminal_without_colours_gets_none(self):
        with on_the_demo(["env", "TERM=vt100", TARSEN]) as term:
            term.to_main_menu(timeout=10)
            screen = term.screen(colours=True)
            self.assertIsNone(COLOUR.search(screen), repr(COLOUR.search(screen)))
            self.assertIn("\x1b[1m", screen, "bright text is bold")
            term.send("h")
            term.wait_for("Select Help Topic")
            self.assertIsNone(COLOUR.search(term.screen(colours=True)))
        with on_the_demo([TARSEN]) as term:
            term.to_main_menu(timeout=10)
            self.assertIsNotNone(COLOUR.search(term.screen(colours=True)), "the same check sees colours")


if __name__ == "__main__":
    unittest.main()
