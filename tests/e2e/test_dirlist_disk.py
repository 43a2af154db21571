"""The directory listing into a disk file, in a real terminal at 80x25."""

import os
import unittest

from dirlistdemo import (CLOSING_PROMPT, FILE_HEADING, FILE_NAME_PROMPT, PATH_PROMPT, RULE_LINE, Drive, pad,
                         sign_off)


def heading(directory):
    return b" \r\n \r\n" + (FILE_HEADING + directory).encode() + b"\r\n" + RULE_LINE.encode() + b"\r\n"


class DiskFileListing(unittest.TestCase):
    def setUp(self):
        self.drive = Drive()
        self.addCleanup(self.drive.remove)

    def list_typing(self, file_name, directory):
        term = self.drive.start()
        self.addCleanup(term.__exit__)
        term.send("2")
        term.wait_for("Output Destination")
        term.send("D")
        term.wait_for("Please enter the name of the file")
        if file_name:
            term.send(file_name)
        term.send("Enter")
        term.wait_for("Please enter the path")
        term.send_line(directory)
        term.wait_for("Press Any Key to Continue")
        rows = term.rows()
        term.send("q")
        self.assertEqual(sign_off(term), 0)
        return rows

    def test_writes_the_six_lines_of_the_worked_example(self):
        rows = self.list_typing("LIBS.LST", "C:\\LIBS")
        self.assertEqual(self.drive.read("WORK/LIBS.LST"), heading("C:\\LIBS") + b"A        QLB\r\nB        QLB\r\n")
        self.assertEqual(rows[0:8], [pad(r) for r in [
            "", "", FILE_NAME_PROMPT + "LIBS.LST", "", "", PATH_PROMPT + "C:\\LIBS", "", CLOSING_PROMPT]])
        self.assertFalse(self.drive.exists("WORK/temp.$$$"))

    def test_an_empty_answer_writes_QLBPROC_LST_and_no_library_gives_the_heading_alone(self):
        for name in ("A.QLB", "B.QLB"):
            os.remove(os.path.join(self.drive.libs, name))
        rows = self.list_typing("", "C:\\LIBS")
        self.assertEqual(self.drive.read("WORK/QLBPROC.LST"), heading("C:\\LIBS"))
        self.assertEqual(rows[7], pad(CLOSING_PROMPT))
        self.assertNotIn("No .QLB files Found", "".join(rows))

    def test_a_drive_that_does_not_exist_is_reported_on_the_screen(self):
        rows = self.list_typing("LIBS.LST", "Q:\\LIBS")
        self.assertEqual(self.drive.read("WORK/LIBS.LST"), heading("Q:\\LIBS"))
        self.assertEqual(rows[7:10], [pad("No .QLB files Found"), pad(""), pad(CLOSING_PROMPT)])
        self.assertFalse(self.drive.exists("WORK/temp.$$$"))

    def test_the_defaults_file_names_destination_file_and_directory(self):
        drive = Drive(settings=(" C:\\LIBS ", " 2 ", " OUT.LST", "", ""))
        self.addCleanup(drive.remove)
        term = drive.start()
        self.addCleanup(term.__exit__)
        term.send("2")
        term.wait_for("Press Any Key to Continue")
        self.assertEqual(term.rows()[0:2], [pad(""), pad(CLOSING_PROMPT)])
        term.send("q")
        self.assertEqual(sign_off(term), 0)
        self.assertEqual(drive.read("WORK/OUT.LST"), heading("C:\\LIBS") + b"A        QLB\r\nB        QLB\r\n")

    def test_a_typed_path_runs_no_host_command(self):
        marker = os.path.join(self.drive.root, "marker")
        for directory in ("C:\\LIBS;touch " + marker, "C:\\LIBS|touch " + marker,
                          "C:\\LIBS$(touch " + marker + ")", "C:\\LIBS`touch " + marker + "`",
                          "C:\\LIBS >C:\\WORK\\HIJACK.TXT x"):
            self.list_typing("LIBS.LST", directory)
            self.assertNotIn(b"QLB\r\n", self.drive.read("WORK/LIBS.LST"), directory)
            self.assertFalse(os.path.exists(marker), directory)
            self.assertFalse(self.drive.exists("WORK/HIJACK.TXT"), directory)


if __name__ == "__main__":
    unittest.main()
