"""Drives a program in a real terminal: its own tmux server, an 80x25 window.

Every session gets a server socket in its own temporary directory, and only
that server is ever killed. Use as a context manager:

    with Terminal(["./tarsen"], cwd=demo) as term:
        term.wait_for("Main Menu")
        term.send("3")
        print(term.screen())

For every byte a program writes to its terminal, run_on_a_terminal gives it
a pseudo-terminal of its own instead.
"""

import fcntl
import os
import select
import shutil
import signal
import subprocess
import tempfile
import termios
import time

BUILD_DIR = os.environ.get("TARSEN_BUILD_DIR", os.path.join(os.path.dirname(__file__), "../../build"))
SOURCE_DIR = os.environ.get("TARSEN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))


def program(name):
    return os.path.join(os.path.abspath(BUILD_DIR), name)


def running(pid):
    """The process is there and has not ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def complete_line_in(path):
    """The file is there and a whole line is in it: whoever writes it has done so."""
    try:
        with open(path) as f:
            return f.read().endswith("\n")
    except FileNotFoundError:
        return False


def run_on_a_terminal(argv, cwd, env=None, seconds=5):
    """argv with a pseudo-terminal of its own as its controlling terminal and
    standard input and output, standard error apart: its exit status (None
    when it still ran after seconds and was ended), its standard error, and
    every byte it wrote to the terminal."""
    master, slave = os.openpty()

    def take_the_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                             start_new_session=True, preexec_fn=take_the_terminal)
    os.close(slave)
    status = None
    try:
        status = child.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
    written = b""
    while select.select([master], [], [], 0.2)[0]:
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        written += data
    os.close(master)
    return status, child.stderr.read().decode(), written


class Terminal:
    def __init__(self, argv, cwd=None, env=None, width=80, height=25, shell_first=False):
        """argv runs in the pane directly, or, with shell_first, is typed into
        a /bin/sh started in the pane (to see what stays after it ends)."""
        self.dir = tempfile.mkdtemp(prefix="tarsen-tmux-")
        self.sock = os.path.join(self.dir, "sock")
        self.argv = argv
        self.cwd = cwd or os.getcwd()
        self.env = dict(os.environ)
        self.env["TERM"] = "tmux-256color"
        self.env.setdefault("LANG", "C.UTF-8")
        if env:
            self.env.update(env)
        self.width, self.height = width, height
        self.shell_first = shell_first

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.sock, *args], capture_output=True, text=True,
                              check=check, env=self.env)

    def __enter__(self):
        envs = []
        for key in ("TARSEN_DRIVES", "TARSEN_PRINTER", "COMSPEC", "SHELL", "LANG", "LC_ALL", "PATH", "HOME"):
            if key in self.env:
                envs += ["-e", f"{key}={self.env[key]}"]
        if self.shell_first:
            command = ["/bin/sh"]
        else:
            command = self.argv
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                  "-c", self.cwd, *envs, *command)
        self.tmux("set-option", "-g", "window-size", "manual")
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.tmux("set-option", "-g", "remain-on-exit-format", "")
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("resize-window", "-x", str(self.width), "-y", str(self.height))
        if self.shell_first:
            time.sleep(0.2)
            self.send_line(" ".join(self.argv))
        return self

    def __exit__(self, *exc):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def send(self, *keys):
        """tmux key names ("Enter", "F1", "C-c") or literal text."""
        for key in keys:
            if len(key) > 1 and (key[0].isupper() or key.startswith("C-") or key.startswith("M-")) and " " not in key:
                self.tmux("send-keys", key)
            else:
                self.tmux("send-keys", "-l", key)
            time.sleep(0.05)

    def send_line(self, text):
        self.send(text, "Enter")

    def send_raw(self, data: bytes):
        """Bytes as if the terminal had sent them."""
        self.tmux("send-keys", "-H", *[f"{b:02x}" for b in data])

    def screen(self, colours=False):
        args = ["capture-pane", "-p"] + (["-e"] if colours else [])
        return self.tmux(*args).stdout

    def rows(self):
        lines = self.screen().split("\n")[: self.height]
        return [line.ljust(self.width) for line in lines] + [" " * self.width] * (self.height - len(lines))

    def cursor(self):
        out = self.tmux("display-message", "-p", "#{cursor_y} #{cursor_x} #{cursor_flag}").stdout.split()
        return int(out[0]) + 1, int(out[1]) + 1, out[2] == "1"

    def wait_for(self, text, timeout=5.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.03)
        raise AssertionError(f"{text!r} not on the screen:\n{self.screen()}")

    def wait_until(self, predicate, timeout=5.0, what="condition"):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if predicate():
                return
            time.sleep(0.03)
        raise AssertionError(f"{what} not met; screen:\n{self.screen()}")

    def wait_for_line_in(self, path, timeout=5.0):
        """The text of the file once a whole line is in it."""
        self.wait_until(lambda: complete_line_in(path), timeout, f"a whole line in {path}")
        with open(path) as f:
            return f.read()

    def to_main_menu(self, timeout=5.0):
        """Through both title screens with a key each; timeout is for the first."""
        self.wait_for("Looks inside the Quick Libraries", timeout=timeout)
        self.send(" ")
        self.wait_for("What TARSEN does for you")
        self.send(" ")
        self.wait_for("Main Menu")

    def pane_children(self):
        """The processes the pane's own process started."""
        shell = int(self.tmux("display-message", "-p", "#{pane_pid}").stdout.strip())
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            return [int(pid) for pid in f.read().split()]

    def exit_status(self, timeout=5.0):
        """The program's exit status once its pane is dead."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            out = self.tmux("display-message", "-p", "#{pane_dead} #{pane_dead_status}").stdout.split()
            if out and out[0] == "1":
                if len(out) > 1:
                    return int(out[1])
                pid = self.tmux("display-message", "-p", "#{pid}").stdout.strip()
                if pid:
                    os.kill(int(pid), signal.SIGCHLD)
            time.sleep(0.05)
        raise AssertionError("the program did not end; screen:\n" + self.screen())
