"""The directory listing on the screen, in a real terminal at 80x25."""

import os
import unittest

from dirlistdemo import CLOSING_PROMPT, PATH_PROMPT, RULE_LINE, Drive, pad, sign_off, wait_for_row


def heading(directory):
    return " " * 14 + "Quick Library files in directory " + directory


def cells(*names):
    return "".join(name.ljust(8) + ".QLB      " for name in names)


class ScreenListing(unittest.TestCase):
    def setUp(self):
        self.drive = Drive()
        self.addCleanup(self.drive.remove)

    def list_typing(self, directory, check_prompt=True):
        """Main menu key 2, destination S, the directory typed; the listing's screen rows."""
        term = self.drive.start()
        self.addCleanup(term.__exit__)
        term.send("2")
        term.wait_for("Output Destination")
        term.send("s")
        term.wait_for("Please enter the path")
        if check_prompt:
            rows = term.rows()
            self.assertEqual(rows[0:2], [pad("")] * 2)
            self.assertEqual(rows[2], pad(PATH_PROMPT))
        term.send_line(directory)
        term.wait_for("Press Any Key to Continue")
        self.term = term
        return term.rows()

    def leave(self):
        self.term.send("q")
        self.assertEqual(sign_off(self.term), 0)

    def test_lists_the_libraries_of_the_typed_directory_in_grey_on_blue(self):
        rows = self.list_typing("C:\\LIBS")
        self.assertEqual(rows[0:2], [pad("")] * 2)
        self.assertEqual(rows[2:9], [pad(r) for r in [
            heading("C:\\LIBS"), RULE_LINE, "C:\\WORK", cells("A", "B"), self.drive.free_space_line(), "",
            CLOSING_PROMPT]])
        self.assertEqual(rows[9:], [pad("")] * 16)
        coloured = self.term.screen(colours=True).split("\n")
        # Light grey on blue: ANSI background blue, white foreground not bold.
        self.assertIn("\x1b[37m", self.term.screen(colours=True))
        self.assertIn("\x1b[44m", self.term.screen(colours=True))
        self.assertTrue(all("\x1b[40m" not in line for line in coloured), coloured)
        self.leave()

    def test_reports_a_directory_without_libraries(self):
        for name in ("A.QLB", "B.QLB"):
            os.remove(os.path.join(self.drive.libs, name))
        rows = self.list_typing("C:\\LIBS")
        self.assertEqual(rows[2:9], [pad(r) for r in [
            heading("C:\\LIBS"), RULE_LINE, "C:\\WORK", "", "No .QLB files Found", "", CLOSING_PROMPT]])
        self.leave()

    def test_reports_a_drive_that_does_not_exist(self):
        rows = self.list_typing("Q:\\LIBS")
        self.assertEqual(rows[2:8], [pad(r) for r in [
            heading("Q:\\LIBS"), RULE_LINE, "", "No .QLB files Found", "", CLOSING_PROMPT]])
        self.leave()

    def test_four_and_eight_entries_end_with_an_empty_row(self):
        for name in ("C.QLB", "D.QLB"):
            self.drive.add_library(name)
        rows = self.list_typing("C:\\LIBS", check_prompt=False)
        self.assertEqual(rows[5:9], [pad(r) for r in [
            cells("A", "B", "C", "D"), "", self.drive.free_space_line(), ""]])
        self.term.send("q")
        sign_off(self.term)
        for name in ("E.QLB", "F.QLB", "G.QLB", "H.QLB"):
            self.drive.add_library(name)
        rows = self.list_typing("C:\\LIBS", check_prompt=False)
        self.assertEqual(rows[5:10], [pad(r) for r in [
            cells("A", "B", "C", "D"), cells("E", "F", "G", "H"), "", self.drive.free_space_line(), ""]])
        self.leave()

    def test_a_directory_longer_than_33_characters_moves_to_row_4(self):
        deep = "C:\\LIBS\\QUICKLIB\\VERSION1\\RELEASE2\\X"
        self.drive.add_library("QUICKLIB/VERSION1/RELEASE2/X/DEEP.QLB")
        rows = self.list_typing(deep, check_prompt=False)
        self.assertEqual(rows[2:8], [pad(r) for r in [
            heading(""), deep, RULE_LINE, "C:\\WORK", cells("DEEP"), self.drive.free_space_line()]])
        self.leave()

    def test_scrolls_through_more_entries_than_the_screen_holds(self):
        for i in range(200):
            self.drive.add_library("L%03d.QLB" % i)
        rows = self.list_typing("C:\\LIBS", check_prompt=False)
        # A, B, L000 to L199: 50 full rows and one of two cells, then the
        # closing prompt's line end scrolls it up to row 23.
        self.assertEqual(rows[18:24], [pad(r) for r in [
            cells("L194", "L195", "L196", "L197"), cells("L198", "L199"), self.drive.free_space_line(), "",
            CLOSING_PROMPT, ""]])
        self.leave()


if __name__ == "__main__":
    unittest.main()
