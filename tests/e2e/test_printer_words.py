"""What the printer command writes to its standard error never reaches the
screen: the program shows its own printer error, and once it has ended and
handed the terminal back, each distinct text the command wrote follows on
standard error, once, as `tarsen: the printer command "lp" said: ...`."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from dirlistdemo import Drive  # noqa: E402
from tmuxdriver import Terminal, program  # noqa: E402

FAULT = "(25) Device Fault"
ERROR_REPORT = "Press ENTER to continue"
THEN_STATUS = "; echo status=$?"


class PrinterWords(unittest.TestCase):
    def setUp(self):
        # The default directory is C:\LIBS, so the printer listing asks nothing.
        self.drive = Drive(settings=("C:\\LIBS", "", "", "", ""))
        self.addCleanup(self.drive.remove)

    def start(self, env):
        """tarsen with the terminal as its standard error, from a shell that
        shows its exit status after it."""
        term = Terminal([program("tarsen") + THEN_STATUS], cwd=self.drive.work, env=env, shell_first=True)
        for private in ("PRINTER", "LPDEST"):
            term.env.pop(private, None)
        term.__enter__()
        self.addCleanup(term.__exit__)
        term.to_main_menu(timeout=10)
        return term

    def print_directory_and_fail(self, term):
        term.send("2")
        term.wait_for("Output Destination")
        term.send("p")
        term.wait_for("Press Any Key to Continue")
        term.send("q")  # back to the main screen, which hands the job on
        term.wait_for(FAULT, timeout=15)
        screen = term.wait_for(ERROR_REPORT)
        self.assertNotIn("said", screen)

    def assert_said_once_after_the_end(self, term, status, said):
        term.wait_for("status=%d" % status)
        screen = term.tmux("capture-pane", "-p", "-J").stdout  # wrapped lines joined
        self.assertEqual(screen.count(said), 1, screen)
        self.assertLess(screen.index(said), screen.index("status="))
        self.assertEqual(screen.count("said:"), 1, screen)

    def test_lp_without_a_print_system_is_a_device_fault_and_its_words_follow_the_break(self):
        if shutil.which("lp") is None:
            self.skipTest("lp is not installed (make deps installs cups)")
        env = dict(self.drive.env(), HOME=self.drive.root,
                   CUPS_SERVER=os.path.join(self.drive.root, "no-cups.sock"))
        del env["TARSEN_PRINTER"]
        term = self.start(env)
        self.print_directory_and_fail(term)
        term.send(" ")  # the retry: the same refusal
        term.wait_until(lambda: term.screen().count(FAULT) == 2, 15, "the second printer error")
        self.assertNotIn("said", term.screen())
        term.send("C-c")
        term.wait_for("Hit any key to return to system")
        term.send(" ")
        self.assert_said_once_after_the_end(
            term, 130, 'tarsen: the printer command "lp" said: lp: Error - No default destination.')

    def test_a_command_that_refuses_the_job_once_is_told_after_the_sign_off(self):
        spool = os.path.join(self.drive.root, "spool")
        refused = os.path.join(self.drive.root, "refused")
        with open(spool, "w") as script:
            script.write("#!/bin/sh\n[ -e '%s' ] && exec cat >> '%s'\ntouch '%s'\n"
                         "echo 'spool: the queue is paused' >&2\nexit 1\n" % (refused, self.drive.printer, refused))
        os.chmod(spool, 0o755)
        term = self.start(dict(self.drive.env(), TARSEN_PRINTER="|" + spool))
        self.print_directory_and_fail(term)
        term.send(" ")  # the retry: taken
        term.wait_for("Main Menu")
        term.send("0")
        term.wait_for("Thank you for using TARSEN")
        term.send(" ")
        self.assert_said_once_after_the_end(
            term, 0, 'tarsen: the printer command "%s" said: spool: the queue is paused' % spool)
        self.assertIn(b"A        QLB", self.drive.printed())


if __name__ == "__main__":
    unittest.main()
