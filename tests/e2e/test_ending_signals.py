"""Every signal that ends TARSEN hands the terminal back first: the shell
finds its own modes and a visible cursor, and the exit status is the
signal's. A file that grows past the size limit is a full disk, not an end."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from dirlistdemo import Drive  # noqa: E402
from tmuxdriver import Terminal, program  # noqa: E402


class EndingSignals(unittest.TestCase):
    def setUp(self):
        self.drive = Drive()
        self.addCleanup(self.drive.remove)

    def start(self, command_line):
        term = Terminal([command_line], cwd=self.drive.work, env=self.drive.env(), shell_first=True)
        term.__enter__()
        self.addCleanup(term.__exit__)
        term.to_main_menu(timeout=10)
        return term

    def test_each_signal_restores_modes_and_cursor_and_gives_its_status(self):
        for sent in (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE, signal.SIGXCPU,
                     signal.SIGVTALRM, signal.SIGTERM):
            with self.subTest(signal=sent.name):
                root = self.drive.root
                before, after, pid_file = (os.path.join(root, name) for name in ("before", "after", "pid"))
                for name in (after, pid_file):
                    if os.path.exists(name):
                        os.remove(name)
                term = self.start(f"stty -g > {before}; sh -c 'echo $$ > {pid_file}; exec {program('tarsen')}';"
                                  f" echo status=$?; stty -g > {after}")
                with open(pid_file) as f:
                    os.kill(int(f.read()), sent)
                term.wait_for(f"status={128 + sent}")
                with open(before) as b:
                    self.assertEqual(term.wait_for_line_in(after), b.read())
                self.assertTrue(term.cursor()[2], "cursor hidden")
                term.__exit__()

    def test_a_listing_past_the_file_size_limit_is_a_full_disk(self):
        names = ["PROCEDURE_NUMBER_%03d" % n for n in range(200)]
        self.drive.make_library("BIG.QLB", code=names)
        # dash counts the limit in blocks of 512 bytes: the listing needs about 5 KB.
        term = self.start(f"ulimit -f 2; {program('tarsen')}; echo status=$?")
        term.send("3")
        term.wait_for("Output Destination")
        term.send("d")
        term.wait_for("Enter Path to Quick Library:")
        term.send_line("c:\\libs")
        term.send_line("big")
        term.wait_for("Enter name of output file:")
        term.send_line("big.lst")
        term.wait_for("(61) Disk Full", timeout=10)
        self.assertIn("Press ENTER to continue", term.screen())
        listing = [name for name in os.listdir(self.drive.work) if name.upper() == "BIG.LST"]
        self.assertEqual(len(listing), 1)
        self.assertEqual(os.path.getsize(os.path.join(self.drive.work, listing[0])), 1024)
        term.send(" ")
        term.wait_for("Main Menu")
        term.send("C-c")
        term.wait_for("Hit any key to return to system")
        term.send(" ")
        term.wait_for("status=130")


if __name__ == "__main__":
    unittest.main()
