"""The procedure-name listing in a real terminal: the listing on the screen,
the destination menu's way back, a refused answer, the two ends of the
program, and symbol names holding control bytes."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxdriver import SOURCE_DIR, Terminal, program  # noqa: E402

SCREENS = ("cs.ovl", "hdr2.ovl", "main.ovl", "soreg.ovl", "DEFSET.OVL", "list.ovl")


class Demo:
    """A drive C: holding the screen images, empty defaults and C:\\LIBS."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tarsen-e2e-qlb-")
        for name in SCREENS:
            shutil.copy(os.path.join(SOURCE_DIR, "screens", name), self.dir)
        with open(os.path.join(self.dir, "TARSEN.DEF"), "wb") as f:
            f.write(b"\r\n" * 5)
        self.libs = os.path.join(self.dir, "LIBS")
        os.mkdir(self.libs)

    def library(self, name, code=(), data=()):
        subprocess.run([program("make_qlb"), os.path.join(self.libs, name), "--code", *code,
                        "--data", *data], check=True)

    def env(self):
        return {"TARSEN_DRIVES": "C=" + self.dir}

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def start_listing(term, destination_key):
    term.to_main_menu(timeout=10)
    term.send("3")
    term.wait_for("Output Destination")
    term.send(destination_key)
    term.wait_for("Enter Path to Quick Library:")


class QlbListing(unittest.TestCase):
    def setUp(self):
        self.demo = Demo()
        self.addCleanup(self.demo.remove)

    def terminal(self, **kwargs):
        return Terminal([program("tarsen")], cwd=self.demo.dir, env=self.demo.env(), **kwargs)

    def test_screen_listing_shows_below_the_prompts_until_a_key(self):
        self.demo.library("GRAPHICS.QLB", code=["DRAWBOX", "__chkstk", "ReadKeys"], data=["SCORES"])
        with self.terminal() as term:
            start_listing(term, "s")
            term.send_line("c:\\libs")
            term.send_line("graphics")
            term.wait_for("Press any key to continue")
            rows = term.rows()
            self.assertEqual(rows[0].rstrip(), "Enter Path to Quick Library: c:\\libs")
            self.assertEqual(rows[1].rstrip(), "Enter name of Quick Library to display: graphics")
            self.assertEqual([r.rstrip() for r in rows[2:12]],
                             ["Code Symbols:", "", "  DRAWBOX", "  ReadKeys", "", "Data Symbols:", "",
                              "  SCORES", "", "Press any key to continue"])
            term.send("x")
            term.wait_for("Main Menu")

    def test_r_on_the_destination_menu_goes_back(self):
        with self.terminal() as term:
            term.to_main_menu(timeout=10)
            term.send("3")
            term.wait_for("Output Destination")
            term.send("r")
            term.wait_for("Main Menu")
            self.assertNotIn("Enter Path", term.screen())

    def test_an_answer_with_a_comma_is_refused(self):
        with self.terminal() as term:
            start_listing(term, "S")
            term.send_line("a,b")
            term.wait_for("Redo from start")
            rows = term.rows()
            self.assertEqual(rows[0].rstrip(), "Enter Path to Quick Library: a,b")
            self.assertEqual(rows[1].strip(), "")
            self.assertEqual(rows[2].rstrip(), "Redo from start")
            self.assertEqual(rows[3].rstrip(), "Enter Path to Quick Library:")

    def test_a_missing_library_ends_the_program_and_its_message_stays(self):
        with self.terminal(shell_first=True) as term:
            start_listing(term, "s")
            term.send_line("c:\\libs")
            term.send_line("nothere")
            term.wait_for("File C:\\LIBS\\NOTHERE.QLB not found.")
            term.send_line("echo status=$?")
            screen = term.wait_for("status=0")
            rows = screen.split("\n")
            at = next(i for i, r in enumerate(rows) if "not found." in r)
            self.assertEqual(rows[at].rstrip(), "File C:\\LIBS\\NOTHERE.QLB not found.")
            self.assertIn("Enter name of Quick Library to display: nothere", rows[at - 1])

    def test_a_file_that_is_no_library_leaves_an_empty_output_file(self):
        open(os.path.join(self.demo.libs, "EMPTY.QLB"), "wb").close()
        with self.terminal() as term:
            start_listing(term, "d")
            term.send_line("c:\\libs")
            term.send_line("empty")
            term.wait_for("Enter name of output file:")
            term.send_line("out.lst")
            term.wait_for("Not a valid QBX Quick-Library")
            self.assertEqual(term.exit_status(), 0)
        output = os.path.join(self.demo.dir, "OUT.LST")
        self.assertTrue(os.path.exists(output))
        self.assertEqual(os.path.getsize(output), 0)

    def test_control_bytes_in_names_are_drawn_as_glyphs(self):
        # ESC [2J would clear the terminal, ESC ]0; would set its title, BEL rings.
        self.demo.library("CONTROL.QLB", code=["A\\x1B[2JB", "\\x1B]0;x\\x07C", "\\x01\\x0D\\x0AD"])
        with self.terminal() as term:
            start_listing(term, "s")
            term.send_line("c:\\libs")
            term.send_line("control")
            term.wait_for("Press any key to continue")
            rows = term.rows()
            self.assertEqual(rows[0].rstrip(), "Enter Path to Quick Library: c:\\libs")
            self.assertEqual(rows[4].rstrip(), "  A\u2190[2JB")
            self.assertEqual(rows[5].rstrip(), "  \u2190]0;x\u2022C")
            self.assertEqual(rows[6].rstrip(), "  \u263a\u266a\u25d9D")
            title = term.tmux("display-message", "-p", "#{pane_title}").stdout.strip()
            self.assertNotEqual(title, "x")


if __name__ == "__main__":
    unittest.main()
