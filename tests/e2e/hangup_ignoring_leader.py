"""A session leader that outlives its terminal, as some wrappers and terminal
multiplexers do: it ignores SIGHUP and runs a program on the terminal it was
started on, so when that terminal goes away the program gets no SIGHUP and
sees only end-of-file and POLLHUP.

    hangup_ignoring_leader.py REPORT PROGRAM [ERRORS]

writes the program's pid to REPORT.pid at its start and, once it has ended,
"exit N" or "signal N" and the CPU seconds of its whole life to REPORT. Given
ERRORS, the program's standard error goes to that file."""

import os
import signal
import sys


def main():
    report, command = sys.argv[1], sys.argv[2]
    errors = sys.argv[3] if len(sys.argv) > 3 else None
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    pid = os.fork()
    if pid == 0:
        signal.signal(signal.SIGHUP, signal.SIG_DFL)
        if errors:
            os.dup2(os.open(errors, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644), 2)
        os.execv(command, [command])
    with open(report + ".pid", "w") as f:
        f.write("%d\n" % pid)
    _, status, usage = os.wait4(pid, 0)
    how = "exit %d" % os.WEXITSTATUS(status) if os.WIFEXITED(status) else "signal %d" % os.WTERMSIG(status)
    # Written whole under another name first: a reader never sees half of it.
    with open(report + ".part", "w") as f:
        f.write("%s %.3f\n" % (how, usage.ru_utime + usage.ru_stime))
    os.rename(report + ".part", report)


if __name__ == "__main__":
    main()
