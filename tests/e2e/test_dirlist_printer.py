"""The directory listing on the printer, in a real terminal at 80x25, the
printer captured into a file through TARSEN_PRINTER."""

import os
import unittest

from dirlistdemo import CLOSING_PROMPT, FILE_HEADING, PATH_PROMPT, RULE_LINE, Drive, pad, sign_off


def heading(directory):
    return b"\r\n\r\n" + (FILE_HEADING + directory).encode() + b"\r\n" + RULE_LINE.encode() + b"\r\n\r\n"


NAMES_A_B = b" " * 14 + b"A        QLB" + b"  " + b"B        QLB"


class PrinterListing(unittest.TestCase):
    def setUp(self):
        self.drive = Drive()
        self.addCleanup(self.drive.remove)

    def start(self):
        self.term = self.drive.start()
        self.addCleanup(self.term.__exit__)

    def list_typing(self, directory):
        term = self.term
        term.wait_for("Main Menu")
        term.send("2")
        term.wait_for("Output Destination")
        term.send("p")
        term.wait_for("Please enter the path")
        term.send_line(directory)
        term.wait_for("Press Any Key to Continue")
        rows = term.rows()
        term.send("q")
        return rows

    def test_prints_the_worked_example_and_the_next_listing_completes_its_row(self):
        self.start()
        rows = self.list_typing("C:\\LIBS")
        self.assertEqual(rows[0:5], [pad(r) for r in ["", "", PATH_PROMPT + "C:\\LIBS", "", CLOSING_PROMPT]])
        self.assertFalse(self.drive.exists("WORK/temp.$$$"))
        self.list_typing("C:\\LIBS")
        self.assertEqual(sign_off(self.term), 0)
        self.assertEqual(self.drive.printed(), (heading("C:\\LIBS") + NAMES_A_B) * 2)

    def test_a_directory_without_libraries_prints_the_heading_alone(self):
        for name in ("A.QLB", "B.QLB"):
            os.remove(os.path.join(self.drive.libs, name))
        self.start()
        rows = self.list_typing("C:\\LIBS")
        self.assertEqual(sign_off(self.term), 0)
        self.assertEqual(self.drive.printed(), heading("C:\\LIBS"))
        self.assertEqual(rows[4], pad(CLOSING_PROMPT))

    def test_a_drive_that_does_not_exist_is_reported_on_the_printer(self):
        self.start()
        rows = self.list_typing("Q:\\LIBS")
        self.assertEqual(sign_off(self.term), 0)
        self.assertEqual(self.drive.printed(), heading("Q:\\LIBS") + b"\r\nNo .QLB files Found\r\n")
        self.assertEqual(rows[4], pad(CLOSING_PROMPT))

    def test_a_typed_path_runs_no_host_command(self):
        marker = os.path.join(self.drive.root, "marker")
        self.start()
        for directory in ("C:\\LIBS;touch " + marker, "C:\\LIBS|touch " + marker,
                          "C:\\LIBS$(touch " + marker + ")", "C:\\LIBS`touch " + marker + "`"):
            self.list_typing(directory)
            self.assertFalse(os.path.exists(marker), directory)
        self.assertEqual(sign_off(self.term), 0)
        self.assertNotIn(b"A        QLB", self.drive.printed())

    def test_a_scratch_file_name_that_is_a_link_to_a_directory_never_empties_it(self):
        elsewhere = os.path.join(self.drive.root, "ELSEWHERE")
        os.mkdir(elsewhere)
        for name in ("ONE.TXT", "TWO.TXT", "THREE.TXT"):
            with open(os.path.join(elsewhere, name), "wb") as f:
                f.write(b"keep")
        os.symlink(elsewhere, os.path.join(self.drive.work, "temp.$$$"))
        self.start()
        rows = self.list_typing("C:\\LIBS")
        # The erase's own words, then the closing prompt: nothing is asked.
        self.assertEqual(rows[3:6], [pad("File not found"), pad(""), pad(CLOSING_PROMPT)])
        self.assertEqual(sign_off(self.term), 0)
        self.assertEqual(sorted(os.listdir(elsewhere)), ["ONE.TXT", "THREE.TXT", "TWO.TXT"])
        self.assertTrue(os.path.islink(os.path.join(self.drive.work, "temp.$$$")))
        self.assertEqual(self.drive.printed(), heading("C:\\LIBS") + b"\r\nNo .QLB files Found\r\n")


if __name__ == "__main__":
    unittest.main()
