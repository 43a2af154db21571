"""The DOS view of host names, as a user sees it in a real terminal at 80x25:
long, odd and clashing names under their aliases, in DOS name order, hidden
and system entries left out, a directory marked; a directory typed with a
separator at its end."""

import os
import unittest

from dirlistdemo import CLOSING_PROMPT, RULE_LINE, Drive, pad, sign_off
from tmuxdriver import Terminal, program


def cell(base, extension, directory=False):
    return base.ljust(8) + ("." + extension).ljust(4) + ("<DIR> " if directory else " " * 6)


class DosView(unittest.TestCase):
    def setUp(self):
        self.drive = Drive(libraries=("mylib.qlb", "MyLib2.QLB", "my-graphics-toolkit.qlb", "a.b.qlb",
                                      ".hidden.qlb", "Clash.qlb", "CLASH.QLB"))
        self.addCleanup(self.drive.remove)
        os.makedirs(os.path.join(self.drive.libs, "sub.qlb"))
        os.mkfifo(os.path.join(self.drive.libs, "pipe.qlb"))

    def test_the_screen_listing_shows_aliases_in_name_order(self):
        term = self.drive.start()
        self.addCleanup(term.__exit__)
        term.send("2")
        term.wait_for("Output Destination")
        term.send("s")
        term.wait_for("Please enter the path")
        term.send_line("c:/libs")
        term.wait_for("Press Any Key to Continue")
        rows = term.rows()
        self.assertEqual(rows[4:10], [pad(r) for r in [
            "C:\\WORK",
            cell("AB~1", "QLB") + cell("CLASH", "QLB") + cell("CLASH~1", "QLB") + cell("MY-GRA~1", "QLB"),
            cell("MYLIB", "QLB") + cell("MYLIB2", "QLB") + cell("SUB", "QLB", directory=True),
            self.drive.free_space_line(),
            "",
            CLOSING_PROMPT]])
        term.send("x")
        term.wait_for("Main Menu")
        self.assertEqual(sign_off(term), 0)


class SeparatorAtTheEnd(unittest.TestCase):
    """What tab completion gives, and what a DOS user may type: the program
    adds "\\*.QLB" or "\\" and a name after it all the same."""

    def setUp(self):
        self.drive = Drive(libraries=("A.QLB",))
        self.addCleanup(self.drive.remove)
        self.drive.make_library("GRAPHICS.QLB", code=["DRAWBOX"], data=["SCORES"])

    def start(self, env):
        term = Terminal([program("tarsen")], cwd=self.drive.work, env=env)
        term.__enter__()
        self.addCleanup(term.__exit__)
        term.to_main_menu()
        return term

    def test_the_directory_listing_lists_a_directory_typed_with_a_separator_at_its_end(self):
        # The drive map's directory with a slash at its end too; then no map,
        # drive C: the host's root, and the host path as tab completion ends it.
        for env, directory in (({"TARSEN_DRIVES": "C=" + self.drive.root + "/"}, "C:\\LIBS\\"),
                               ({}, self.drive.libs + "/")):
            with self.subTest(directory=directory):
                term = self.start(env)
                term.send("2")
                term.wait_for("Output Destination")
                term.send("s")
                term.wait_for("Please enter the path")
                term.send_line(directory)
                term.wait_for("Press Any Key to Continue")
                rows = term.rows()
                # A directory longer than 33 characters stands on a row of its own.
                heading = ([pad(" " * 14 + "Quick Library files in directory " + directory)] if len(directory) <= 33
                           else [pad(" " * 14 + "Quick Library files in directory "), pad(directory)])
                after = 2 + len(heading)
                self.assertEqual(rows[2:after], heading)
                self.assertEqual(rows[after], pad(RULE_LINE))
                self.assertEqual(rows[after + 2], pad(cell("A", "QLB") + cell("GRAPHICS", "QLB")))
                term.send("x")
                self.assertEqual(sign_off(term), 0)

    def test_the_symbol_listing_lists_the_library_in_a_directory_typed_with_a_separator_at_its_end(self):
        term = self.start({"TARSEN_DRIVES": "C=" + self.drive.root})
        term.send("3")
        term.wait_for("Output Destination")
        term.send("s")
        term.wait_for("Enter Path to Quick Library:")
        term.send_line("C:\\LIBS\\")
        term.send_line("graphics")
        term.wait_for("Press any key to continue")
        self.assertEqual([row.rstrip() for row in term.rows()[:12]], [
            "Enter Path to Quick Library: C:\\LIBS\\", "Enter name of Quick Library to display: graphics",
            "Code Symbols:", "", "  DRAWBOX", "", "Data Symbols:", "", "  SCORES", "",
            "Press any key to continue", ""])
        term.send("x")
        self.assertEqual(sign_off(term), 0)


if __name__ == "__main__":
    unittest.main()
