"""The DOS view of host names, as a user sees it in a real terminal at 80x25:
long, odd and clashing names under their aliases, in DOS name order, hidden
and system entries left out, a directory marked."""

import os
import unittest

from dirlistdemo import CLOSING_PROMPT, Drive, pad, sign_off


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


if __name__ == "__main__":
    unittest.main()
