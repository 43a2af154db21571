"""A terminal that goes away without a SIGHUP reaching TARSEN (its session
leader ignores the hang-up and lives on) ends TARSEN as a hang-up does,
wherever it waits for keys: status 129 within a second, and no spinning on
reads that give end-of-file meanwhile."""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from dirlistdemo import Drive  # noqa: E402
from tmuxdriver import Terminal, program  # noqa: E402

LEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hangup_ignoring_leader.py")

# Where the terminal goes away: the keys typed from the first title screen,
# or from the main menu, and what then stands on the screen.
PLACES = [
    ("the first title screen", False, [], "Looks inside the Quick Libraries"),
    ("the second title screen", False, [" "], "What TARSEN does for you"),
    ("the main menu", True, [], "Main Menu"),
    ("the help menu", True, ["H"], "Select Help Topic to View"),
    ("a help page", True, ["H", "1"], "Press any key to continue"),
    ("the defaults form", True, ["1"], "Set Global Defaults"),
    ("a typed line", True, ["3", "S"], "Enter Path to Quick Library:"),
    ("the sign-off screen", True, ["0"], "Thank you for using TARSEN"),
]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class TerminalGone(unittest.TestCase):
    def setUp(self):
        self.drive = Drive()
        self.addCleanup(self.drive.remove)

    def test_every_wait_for_keys_ends_with_status_129_and_never_spins(self):
        for number, (place, at_menu, keys, shown) in enumerate(PLACES):
            with self.subTest(place=place):
                report = os.path.join(self.drive.root, "report%d" % number)
                entries = sorted(os.listdir(self.drive.work))
                term = Terminal([sys.executable, LEADER, report, program("tarsen")], cwd=self.drive.work,
                                env=self.drive.env())
                term.__enter__()
                self.addCleanup(term.__exit__)
                if at_menu:
                    term.to_main_menu(timeout=10)
                else:
                    term.wait_for("Looks inside the Quick Libraries", timeout=10)
                term.send(*keys)
                term.wait_for(shown)
                pid = int(term.wait_for_line_in(report + ".pid"))
                time.sleep(0.2)  # the screen settles: the wait for keys has begun
                cpu_before = cpu_seconds(pid)

                closed = time.monotonic()
                term.tmux("kill-server")  # closes the terminal's master side
                while not os.path.exists(report) and time.monotonic() - closed < 3:
                    time.sleep(0.01)
                took = time.monotonic() - closed
                if not os.path.exists(report):
                    spent = cpu_seconds(pid) - cpu_before
                    os.kill(pid, signal.SIGKILL)
                    self.fail(f"still running {took:.1f} s after the close, {spent:.2f} s of CPU spent meanwhile")
                with open(report) as f:
                    how, status, cpu_after = f.read().split()
                self.assertEqual((how, int(status)), ("exit", 129))
                self.assertLess(took, 1.0)
                self.assertLess(float(cpu_after) - cpu_before, 0.1, "CPU seconds after the close")
                self.assertEqual(sorted(os.listdir(self.drive.work)), entries, "no scratch file left")


if __name__ == "__main__":
    unittest.main()
