"""The tools as a user calls them: -h and --help show the usage and do nothing
else, a call without its argument is refused with the usage; make_demo keeps
a TARSEN.DEF the directory already holds; make_qlb makes the tables asked
for and no more."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxdriver import SOURCE_DIR, program  # noqa: E402

TOOLS = ("make_qlb", "make_demo", "make_screens", "console_probe", "make_completions")


def call(tool, *arguments, cwd=None):
    env = dict(os.environ, TARSEN_SOURCE_DIR=os.path.abspath(SOURCE_DIR))
    return subprocess.run([program(tool), *arguments], cwd=cwd, env=env, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=20)


class ToolUsage(unittest.TestCase):
    def test_help_shows_the_usage_and_does_nothing_else(self):
        for tool in TOOLS:
            for flag in ("-h", "--help"):
                with self.subTest(tool=tool, flag=flag), tempfile.TemporaryDirectory() as here:
                    done = call(tool, flag, cwd=here)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertTrue(done.stdout.startswith(f"usage: {tool}"), done.stdout)
                    self.assertGreater(len(done.stdout.splitlines()), 1, "a line on what it does")
                    self.assertEqual(done.stderr, "")
                    self.assertEqual(os.listdir(here), [], "nothing written")

    def test_a_missing_argument_or_an_unknown_option_is_refused_with_the_usage(self):
        calls = [("make_qlb",), ("make_demo",), ("make_screens",), ("make_qlb", "--code", "X"),
                 ("make_demo", "-x"), ("make_screens", "--x"), ("console_probe", "--x"),
                 ("make_demo", "a", "b"), ("console_probe", "a", "b"), ("make_completions",),
                 ("make_completions", "a"), ("make_completions", "-x", "b")]
        for tool, *arguments in calls:
            with self.subTest(call=[tool, *arguments]), tempfile.TemporaryDirectory() as here:
                done = call(tool, *arguments, cwd=here)
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr.startswith(f"usage: {tool}"), done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(os.listdir(here), [])

    def test_make_demo_keeps_the_defaults_file_it_finds(self):
        with tempfile.TemporaryDirectory() as demo:
            self.assertEqual(call("make_demo", demo).returncode, 0)
            defaults = os.path.join(demo, "TARSEN.DEF")
            with open(defaults, "rb") as f:
                self.assertEqual(f.read(), b"LIBS\r\n\r\n\r\n1\r\n\r\n")
            saved = b"LIBS\r\n3\r\nOUT.LST\r\n2\r\n\r\n"
            with open(defaults, "wb") as f:
                f.write(saved)
            os.remove(os.path.join(demo, "main.ovl"))
            self.assertEqual(call("make_demo", demo).returncode, 0)
            with open(defaults, "rb") as f:
                self.assertEqual(f.read(), saved)
            self.assertTrue(os.path.exists(os.path.join(demo, "main.ovl")), "the images are staged again")

    def test_make_qlb_makes_no_entry_not_asked_for(self):
        # A table not asked for is its end entry alone: an empty table, which
        # holds no symbol, and a library check finds sound.
        made = [(["--code", "A", "B"], "code A\ncode B\n"),
                (["--data", "X"], "data X\n"),
                (["--data", "X", "--code", "A"], "code A\ndata X\n"),
                ([], "")]
        for arguments, listed in made:
            with self.subTest(arguments=arguments), tempfile.TemporaryDirectory() as here:
                self.assertEqual(call("make_qlb", "LIB.QLB", *arguments, cwd=here).returncode, 0)
                symbols = subprocess.run([program("tarsen"), "symbols", "--all", "LIB.QLB"], cwd=here,
                                         capture_output=True, text=True, timeout=20)
                self.assertEqual((symbols.returncode, symbols.stdout, symbols.stderr), (0, listed, ""))
                check = subprocess.run([program("tarsen"), "check", "LIB.QLB"], cwd=here,
                                       capture_output=True, text=True, timeout=20)
                self.assertEqual((check.returncode, check.stdout), (0, "LIB.QLB: ok\n"))


if __name__ == "__main__":
    unittest.main()
