"""The drop to the command interpreter hands the shell the terminal itself,
whatever TARSEN's own standard streams are, and a signal that ends TARSEN
while the shell runs ends the shell first and hands the terminal back."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from dirlistdemo import Drive  # noqa: E402
from tmuxdriver import Terminal, program, running  # noqa: E402


def stat_fields(pid):
    """(process group, terminal's foreground group) of a process."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[2]), int(fields[5])


class DropTerminal(unittest.TestCase):
    def setUp(self):
        self.drive = Drive()
        self.addCleanup(self.drive.remove)
        self.pids = os.path.join(self.drive.root, "pids")
        self.shell = os.path.join(self.drive.root, "usershell")
        # Notes its own number and TARSEN's, then is an interactive shell.
        with open(self.shell, "w") as script:
            script.write("#!/bin/sh\necho $$ $PPID > '%s'\nPS1='drop> '; export PS1\nexec /bin/sh -i\n"
                         % self.pids)
        os.chmod(self.shell, 0o755)

    def start(self, command_line):
        """The command line typed into an interactive /bin/sh, then on to the main menu."""
        env = dict(self.drive.env(), COMSPEC=self.shell)
        term = Terminal([command_line], cwd=self.drive.work, env=env, shell_first=True)
        term.__enter__()
        self.addCleanup(term.__exit__)
        term.to_main_menu(timeout=10)
        return term

    def drop(self, term):
        term.send("4")
        term.wait_for("drop>")
        shell, tarsen = (int(n) for n in term.wait_for_line_in(self.pids).split())
        return shell, tarsen

    def test_the_shell_reads_and_writes_the_terminal_with_the_streams_redirected(self):
        term = self.start(program("tarsen") + " </dev/null >/dev/null 2>/dev/null; echo status=$?")
        shell, tarsen = self.drop(term)
        rows = term.rows()
        self.assertEqual(rows[0].rstrip(), "Type <EXIT> to return to TARSEN")
        # The shell leads its own process group, and that group has the terminal.
        self.assertEqual(stat_fields(shell), (shell, shell))
        term.send_line("echo $((6*7)) is the answer")
        term.wait_for("42 is the answer")
        term.send_line("read line; echo got $line")
        term.send_line("typed-here")
        term.wait_for("got typed-here")

        term.send_line("exit")
        term.wait_for("Main Menu")
        self.assertNotIn("drop>", term.screen())
        group, foreground = stat_fields(tarsen)
        self.assertEqual(foreground, group)  # the terminal is TARSEN's again
        term.send("0")
        term.wait_for("Thank you for using TARSEN")
        term.send(" ")
        term.wait_for("status=0")

    def ends_during_the_drop(self, sent, status):
        before = os.path.join(self.drive.root, "modes.before")
        after = os.path.join(self.drive.root, "modes.after")
        term = self.start(f"stty -g > {before}; {program('tarsen')}; echo status=$?; stty -g > {after}")
        shell, tarsen = self.drop(term)
        term.send_line("echo ready")
        term.wait_for("ready\n")
        os.kill(tarsen, sent)
        term.wait_for(f"status={status}", timeout=5)
        self.assertFalse(running(shell))
        # The file is there as soon as the shell opens it; stty's line ends it.
        with open(before) as b:
            self.assertEqual(term.wait_for_line_in(after), b.read())

    def test_sigterm_ends_the_shell_too_and_restores_the_terminal(self):
        # An interactive shell ignores SIGTERM; the hang-up that follows ends it.
        self.ends_during_the_drop(signal.SIGTERM, 128 + signal.SIGTERM)

    def test_sighup_ends_the_shell_too_and_restores_the_terminal(self):
        self.ends_during_the_drop(signal.SIGHUP, 128 + signal.SIGHUP)

    def test_a_command_the_shell_runs_in_a_group_of_its_own_ends_too(self):
        for sent in (signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1):
            with self.subTest(signal=sent.name):
                term = self.start(f"{program('tarsen')}; echo status=$?")
                shell, tarsen = self.drop(term)
                os.remove(self.pids)
                term.send_line("sleep 100000")
                children = f"/proc/{shell}/task/{shell}/children"
                term.wait_until(lambda: open(children).read().split(), what="the shell's command started")
                command = int(open(children).read().split()[0])
                self.addCleanup(lambda pid=command: running(pid) and os.kill(pid, signal.SIGKILL))
                # dash gives its command a group of its own, and the terminal with it.
                self.assertEqual(stat_fields(command), (command, command))
                os.kill(tarsen, sent)
                term.wait_for(f"status={128 + sent}", timeout=5)
                self.assertFalse(running(command), "the shell's command left running")
                self.assertFalse(running(shell))
                term.__exit__()

if __name__ == "__main__":
    unittest.main()
