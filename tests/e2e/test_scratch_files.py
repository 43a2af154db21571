"""The files TARSEN writes for itself, in a real terminal at 80x25: the
listings' scratch file never writes through a link and two listings in one
directory do not mix theirs; the defaults form leaves no file behind on any
end; a defaults file written by an editor of this host (LF line ends) serves."""

import os
import shutil
import signal
import time
import unittest

from dirlistdemo import SCREEN_IMAGES, Drive, pad, sign_off
from tmuxdriver import Terminal, program

NAMES_A_B = b"A        QLB\r\nB        QLB\r\n"


def pid_of(term):
    return int(term.tmux("display-message", "-p", "#{pane_pid}").stdout.strip())


def wait_gone(pid, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                if stat.read().split(") ")[-1].startswith("Z"):
                    return
        except FileNotFoundError:
            return
        time.sleep(0.02)
    raise AssertionError("process %d did not end" % pid)


class ScratchFileOfTheListings(unittest.TestCase):
    def setUp(self):
        self.drive = Drive()
        self.addCleanup(self.drive.remove)
        self.precious = os.path.join(self.drive.root, "precious")
        with open(self.precious, "wb") as f:
            f.write(b"keep me")
        os.symlink(self.precious, os.path.join(self.drive.work, "temp.$$$"))

    def test_a_link_named_like_the_scratch_file_is_never_written_through(self):
        for destination in ("D", "P"):
            if not os.path.lexists(os.path.join(self.drive.work, "temp.$$$")):
                os.symlink(self.precious, os.path.join(self.drive.work, "temp.$$$"))
            term = self.drive.start()
            self.addCleanup(term.__exit__)
            term.send("2")
            term.wait_for("Output Destination")
            term.send(destination)
            if destination == "D":
                term.wait_for("Please enter the name of the file")
                term.send_line("LIBS.LST")
            term.wait_for("Please enter the path")
            term.send_line("C:\\LIBS")
            screen = term.wait_for("Press Any Key to Continue")
            term.send("q")
            self.assertEqual(sign_off(term), 0)
            with open(self.precious, "rb") as f:
                self.assertEqual(f.read(), b"keep me", destination)
            if destination == "D":
                self.assertIn("No .QLB files Found", screen)
            else:
                self.assertTrue(self.drive.printed().endswith(b"\r\nNo .QLB files Found\r\n"))


class TwoListingsInOneDirectory(unittest.TestCase):
    """Enough libraries that the two directory commands overlap in time."""

    LIBRARIES = 1500

    def setUp(self):
        self.drive = Drive(libraries=["L%04d.QLB" % i for i in range(self.LIBRARIES)])
        self.addCleanup(self.drive.remove)

    def test_each_waits_for_the_other_and_both_list_every_library(self):
        terms = [self.drive.start(), self.drive.start()]
        for term in terms:
            self.addCleanup(term.__exit__)
        for round_ in range(4):
            for number, term in enumerate(terms):
                term.wait_for("Main Menu")
                term.send("2")
                term.wait_for("Output Destination")
                term.send("D")
                term.wait_for("Please enter the name of the file")
                term.send_line("OUT%d.LST" % number)
                term.wait_for("Please enter the path")
                term.send("C:\\LIBS")
            for term in terms:
                term.tmux("send-keys", "Enter")
            for term in terms:
                screen = term.wait_for("Press Any Key to Continue", timeout=20)
                self.assertNotIn("No .QLB files Found", screen, round_)
            for number, term in enumerate(terms):
                term.send("q")
                term.wait_for("Main Menu")  # the output file is closed
                listing = self.drive.read("WORK/OUT%d.LST" % number)
                self.assertEqual(listing.count(b"QLB\r\n"), self.LIBRARIES, (round_, number))
            self.assertFalse(self.drive.exists("WORK/temp.$$$"))
        for term in terms:
            self.assertEqual(sign_off(term), 0)


class EndsDuringTheDefaultsForm(unittest.TestCase):
    OLD = b"old1\r\n2\r\nold3\r\n\r\n\r\n"

    def setUp(self):
        self.drive = Drive(settings=("old1", "2", "old3", "", ""))
        self.addCleanup(self.drive.remove)

    def entries(self):
        return sorted(os.listdir(self.drive.work))

    def open_form(self):
        term = self.drive.start()
        self.addCleanup(term.__exit__)
        term.send("1")
        term.wait_for("Set Global Defaults")
        term.send("NEW", "Enter", "2", "Enter")  # two of the five entries typed
        term.wait_until(lambda: term.cursor()[0] == 11, what="the third entry (row 11) asked for")
        return term

    def test_no_end_leaves_a_scratch_file_beside_the_defaults_file(self):
        expected = sorted(SCREEN_IMAGES + ["TARSEN.DEF"])
        for ending in ("TERM", "HUP", "KILL", "closed terminal"):
            term = self.open_form()
            pid = pid_of(term)
            if ending == "closed terminal":
                term.tmux("kill-server")
            else:
                os.kill(pid, getattr(signal, "SIG" + ending))
            wait_gone(pid)
            self.assertEqual(self.entries(), expected, ending)
            self.assertEqual(self.drive.read("WORK/TARSEN.DEF"), self.OLD, ending)

    def test_a_stale_leftover_goes_at_the_next_start_and_a_fresh_one_stays(self):
        stale = os.path.join(self.drive.work, ".TARSEN.DEF.tarsen-k1lled00")
        fresh = os.path.join(self.drive.work, ".TARSEN.DEF.tarsen-wr1t1ng0")
        for path in (stale, fresh):
            with open(path, "wb") as f:
                f.write(b"half")
        old = time.time() - 120
        os.utime(stale, (old, old))
        term = self.drive.start()
        self.addCleanup(term.__exit__)
        self.assertFalse(os.path.exists(stale))
        self.assertTrue(os.path.exists(fresh))
        self.assertEqual(sign_off(term), 0)


class DefaultsFileWithLineFeeds(unittest.TestCase):
    def test_the_program_starts_with_its_five_settings(self):
        drive = Drive()
        self.addCleanup(drive.remove)
        # The start-up images only in the directory the fifth line names.
        images = os.path.join(drive.work, "IMAGES")
        os.mkdir(images)
        for image in ("cs.ovl", "hdr2.ovl", "main.ovl"):
            shutil.move(os.path.join(drive.work, image), images)
        with open(os.path.join(drive.work, "TARSEN.DEF"), "wb") as f:
            f.write(b" C:\\LIBS \n 2\nOUT.LST\nLPT2\nIMAGES\n")
        term = drive.start()
        self.addCleanup(term.__exit__)
        # Directory, destination and file name from the file: nothing is asked.
        term.send("2")
        screen = term.wait_for("Press Any Key to Continue")
        self.assertEqual(term.rows()[0:2], [pad(""), pad(" " * 23 + "Press Any Key to Continue")], screen)
        term.send("q")
        self.assertEqual(sign_off(term), 0)
        listing = drive.read("WORK/OUT.LST")
        self.assertTrue(listing.endswith(b"C:\\LIBS\r\n" + b" " + b"-" * 79 + b"\r\n" + NAMES_A_B), listing)


if __name__ == "__main__":
    unittest.main()
