"""Everything the drop's shell started ends with TARSEN. Under a session
leader that ignores the hang-up (so no SIGHUP reaches anyone when the terminal
closes), with a background job the interactive shell put in a process group of
its own and a foreground command that never reads the terminal: closing the
terminal ends TARSEN with status 129 at once, and TERM or HUP sent to TARSEN
end it with that signal; no crash is reported and no process of the drop is
left."""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from dirlistdemo import Drive  # noqa: E402
from tmuxdriver import Terminal, program, running  # noqa: E402

LEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hangup_ignoring_leader.py")

# How the program is ended while the shell runs, and how the leader then
# reports its end.
ENDS = [
    ("the terminal closed", None, "exit 129"),
    ("SIGTERM", signal.SIGTERM, "signal %d" % signal.SIGTERM),
    ("SIGHUP", signal.SIGHUP, "signal %d" % signal.SIGHUP),
]


def stat_fields(pid):
    """(state, parent, process group, session) of a process."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return fields[0], int(fields[1]), int(fields[2]), int(fields[3])


def children_of(pid):
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [int(child) for child in f.read().split()]


def running_in_session(session):
    """The processes of the session that have not ended."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            state, _, _, sid = stat_fields(int(name))
        except (FileNotFoundError, ProcessLookupError):
            continue
        if sid == session and state != "Z":
            found.append(int(name))
    return found


# The interactive shells the drop runs: each puts a background job in a
# process group of its own; bash also passes a hang-up on to its jobs.
SHELLS = ["/bin/sh -i", "/bin/bash --norc --noprofile -i"]


class DropHangUp(unittest.TestCase):
    def setUp(self):
        self.drive = Drive()
        self.addCleanup(self.drive.remove)
        self.shell = os.path.join(self.drive.root, "usershell")
        self.pid_file = os.path.join(self.drive.root, "shellpid")

    def use_shell(self, command):
        with open(self.shell, "w") as script:
            script.write("#!/bin/sh\necho $$ > '%s'\nPS1='drop> '; export PS1\nexec %s\n" % (self.pid_file, command))
        os.chmod(self.shell, 0o755)

    def test_every_end_during_the_drop_ends_the_shell_and_its_jobs(self):
        cases = [(shell, end) for shell in SHELLS for end in ENDS]
        for number, (shell_command, (how, sent, reported)) in enumerate(cases):
            with self.subTest(shell=shell_command, end=how):
                self.use_shell(shell_command)
                root = self.drive.root
                report, errors, background = (os.path.join(root, "%s%d" % (name, number))
                                              for name in ("report", "errors", "background"))
                if os.path.exists(self.pid_file):
                    os.remove(self.pid_file)
                term = Terminal([sys.executable, LEADER, report, program("tarsen"), errors], cwd=self.drive.work,
                                env=dict(self.drive.env(), COMSPEC=self.shell))
                term.__enter__()
                self.addCleanup(term.__exit__)
                term.to_main_menu(timeout=10)
                tarsen = int(term.wait_for_line_in(report + ".pid"))
                leader = stat_fields(tarsen)[3]
                term.send("4")
                term.wait_for("drop>")
                shell = int(term.wait_for_line_in(self.pid_file))
                term.send_line(f"sleep {7000 + number} & echo $! > {background}")
                job = int(term.wait_for_line_in(background))
                self.addCleanup(lambda pid=job: running(pid) and os.kill(pid, signal.SIGKILL))
                # A group of its own: ending the shell's group does not reach it.
                self.assertEqual(stat_fields(job)[2], job)
                term.send_line(f"sleep {8000 + number}")
                term.wait_until(lambda: len(children_of(shell)) == 2, what="the foreground command started")

                if sent is None:
                    term.tmux("kill-server")  # closes the terminal's master side
                else:
                    os.kill(tarsen, sent)
                deadline = time.monotonic() + 3
                while not os.path.exists(report) and time.monotonic() < deadline:
                    time.sleep(0.02)
                left = running_in_session(leader)
                for pid in left:
                    if pid != leader:
                        os.kill(pid, signal.SIGKILL)
                self.assertTrue(os.path.exists(report), "TARSEN still runs")
                with open(report) as f:
                    self.assertEqual(" ".join(f.read().split()[:2]), reported)
                with open(errors) as f:
                    said = f.read()
                self.assertNotIn("terminate", said)
                self.assertEqual([pid for pid in left if pid != leader], [], "processes of the drop left")
                term.__exit__()


if __name__ == "__main__":
    unittest.main()
