"""A printer command that never ends does not freeze TARSEN: the end of the
print job waits for it at most the printer's time-out, then reports "(24)
Device Timeout" and ends the command; the break key works during the wait,
and leaves at once after a listing. No end of TARSEN, by a signal or not,
leaves the command running."""

import fcntl
import os
import signal
import struct
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from dirlistdemo import Drive  # noqa: E402
from tmuxdriver import Terminal, complete_line_in, program, running  # noqa: E402

F_GETPIPE_SZ = 1032  # Linux's fcntl for a pipe's capacity


def write_script(path, body):
    with open(path, "w") as script:
        script.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)


def hanging_printer(drive):
    """A printer command that writes its process number into printer.pid and
    never ends, reading nothing; the environment that prints through it."""
    pid_file = os.path.join(drive.root, "printer.pid")
    hang = os.path.join(drive.root, "hang")
    write_script(hang, "echo $$ > '%s'\nexec sleep 100000" % pid_file)
    return pid_file, dict(drive.env(), TARSEN_PRINTER="|" + hang)


def pid_in(term, path, what):
    term.wait_until(lambda: complete_line_in(path), 10, what)
    with open(path) as f:
        return int(f.read())


def pipe_full(pid):
    """The pipe that is the process's standard input holds all it can (it
    fills page by page, so up to a page may stay free)."""
    fd = os.open("/proc/%d/fd/0" % pid, os.O_RDONLY | os.O_NONBLOCK)
    try:
        held = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
        return held > fcntl.fcntl(fd, F_GETPIPE_SZ) - os.sysconf("SC_PAGE_SIZE")
    finally:
        os.close(fd)


class PrinterThatNeverEnds(unittest.TestCase):
    def setUp(self):
        # The default directory is C:\LIBS, so the printer listing asks nothing.
        self.drive = Drive(settings=("C:\\LIBS", "", "", "", ""))
        self.addCleanup(self.drive.remove)
        self.pid_file, env = hanging_printer(self.drive)
        self.term = Terminal([program("tarsen")], cwd=self.drive.work, env=env)
        self.term.__enter__()
        self.addCleanup(self.term.__exit__)
        self.term.to_main_menu(timeout=10)

    def print_listing(self):
        """The directory listing on the printer, up to its closing prompt."""
        term = self.term
        term.send("2")
        term.wait_for("Output Destination")
        term.send("p")
        term.wait_for("Press Any Key to Continue")
        return pid_in(term, self.pid_file, "the printer command started")

    def break_and_leave(self):
        self.term.send("C-c")
        self.term.wait_for("Hit any key to return to system", timeout=2)
        started = time.time()
        self.term.send(" ")
        self.assertEqual(self.term.exit_status(), 130)
        return time.time() - started

    def test_device_timeout_within_fifteen_seconds_then_the_break_key_ends(self):
        pid = self.print_listing()
        self.term.send("q")  # back to the main screen, which ends the print job
        started = time.time()
        screen = self.term.wait_for("(24) Device Timeout", timeout=15)
        self.assertLess(time.time() - started, 15)
        self.assertIn("Press ENTER to continue", screen)
        self.assertFalse(running(pid))
        self.break_and_leave()

    def test_the_break_key_works_while_the_job_is_waited_for(self):
        pid = self.print_listing()
        self.term.send("q")
        time.sleep(1)
        self.assertTrue(running(pid))
        started = time.time()
        self.break_and_leave()
        self.assertLess(time.time() - started, 5)
        self.assertFalse(running(pid))

    def test_the_break_key_at_the_end_of_a_listing_ends_the_command_at_once(self):
        pid = self.print_listing()
        self.assertLess(self.break_and_leave(), 2)
        self.assertFalse(running(pid))


class PrinterThatTakesNothing(unittest.TestCase):
    """A listing longer than the pipe holds: TARSEN waits for the printer to
    take bytes when a signal ends it."""

    def setUp(self):
        libraries = ["L%05d.QLB" % n for n in range(6000)]
        self.drive = Drive(libraries=libraries, settings=("C:\\LIBS", "", "", "", ""))
        self.addCleanup(self.drive.remove)
        self.printer_pid_file, self.env = hanging_printer(self.drive)
        self.tarsen_pid_file = os.path.join(self.drive.root, "tarsen.pid")
        self.start = os.path.join(self.drive.root, "start")
        write_script(self.start, "echo $$ > '%s'\nexec %s" % (self.tarsen_pid_file, program("tarsen")))

    def test_each_ending_signal_leaves_no_process_of_ours_running(self):
        for sent in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGUSR1):
            with self.subTest(signal=sent.name):
                for path in (self.tarsen_pid_file, self.printer_pid_file):
                    if os.path.exists(path):
                        os.remove(path)
                # Under a shell without job control, which gives the status of an end by SIGINT too.
                line = "sh -c '%s; echo status=$?'" % self.start
                with Terminal([line], cwd=self.drive.work, env=self.env, shell_first=True) as term:
                    term.to_main_menu(timeout=10)
                    term.send("2")
                    term.wait_for("Output Destination")
                    term.send("p")
                    printer = pid_in(term, self.printer_pid_file, "the printer command started")
                    tarsen = pid_in(term, self.tarsen_pid_file, "TARSEN started")
                    term.wait_until(lambda: pipe_full(printer), 10, "the printer's pipe full")
                    os.kill(tarsen, sent)
                    term.wait_for("status=%d" % (128 + sent), timeout=5)
                    self.assertFalse(running(tarsen))
                    term.wait_until(lambda: not running(printer), 2, "the printer command ended")


if __name__ == "__main__":
    unittest.main()
