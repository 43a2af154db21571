"""A printer command that never ends does not freeze TARSEN: the end of the
print job waits for it at most the printer's time-out, then reports "(24)
Device Timeout" and ends the command; the break key works during the wait."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from dirlistdemo import Drive  # noqa: E402
from tmuxdriver import Terminal, program, running  # noqa: E402


class PrinterThatNeverEnds(unittest.TestCase):
    def setUp(self):
        # The default directory is C:\LIBS, so the printer listing asks nothing.
        self.drive = Drive(settings=("C:\\LIBS", "", "", "", ""))
        self.addCleanup(self.drive.remove)
        self.pid_file = os.path.join(self.drive.root, "printer.pid")
        hang = os.path.join(self.drive.root, "hang")
        with open(hang, "w") as script:
            script.write("#!/bin/sh\necho $$ > '%s'\nexec sleep 100000\n" % self.pid_file)
        os.chmod(hang, 0o755)
        env = dict(self.drive.env(), TARSEN_PRINTER="|" + hang)
        self.term = Terminal([program("tarsen")], cwd=self.drive.work, env=env)
        self.term.__enter__()
        self.addCleanup(self.term.__exit__)
        self.term.to_main_menu(timeout=10)

    def print_listing(self):
        term = self.term
        term.send("2")
        term.wait_for("Output Destination")
        term.send("p")
        term.wait_for("Press Any Key to Continue")
        with open(self.pid_file) as f:
            pid = int(f.read())
        term.send("q")  # back to the main screen, which ends the print job
        return pid

    def break_and_leave(self):
        self.term.send("C-c")
        self.term.wait_for("Hit any key to return to system", timeout=2)
        self.term.send(" ")
        self.assertEqual(self.term.exit_status(), 130)

    def test_device_timeout_within_fifteen_seconds_then_the_break_key_ends(self):
        pid = self.print_listing()
        started = time.time()
        screen = self.term.wait_for("(24) Device Timeout", timeout=15)
        self.assertLess(time.time() - started, 15)
        self.assertIn("Press ENTER to continue", screen)
        self.assertFalse(running(pid))
        self.break_and_leave()

    def test_the_break_key_works_while_the_job_is_waited_for(self):
        pid = self.print_listing()
        time.sleep(1)
        self.assertTrue(running(pid))
        started = time.time()
        self.break_and_leave()
        self.assertLess(time.time() - started, 5)
        self.assertFalse(running(pid))


if __name__ == "__main__":
    unittest.main()
