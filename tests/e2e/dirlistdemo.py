"""A demo-like drive for the directory listing's end-to-end tests.

Drive C: is a temporary directory; C:\\WORK is current and holds the six
screen images and TARSEN.DEF; C:\\LIBS holds the Quick Libraries; the printer
is captured into a file.
"""

import os
import shutil
import subprocess
import tempfile

from tmuxdriver import SOURCE_DIR, Terminal, program

SCREEN_IMAGES = ["cs.ovl", "hdr2.ovl", "main.ovl", "soreg.ovl", "DEFSET.OVL", "list.ovl"]
RULE_LINE = " " + "-" * 79
CLOSING_PROMPT = " " * 23 + "Press Any Key to Continue"
PATH_PROMPT = " Please enter the path to where the .QLB files are located: "
FILE_NAME_PROMPT = " Please enter the name of the file to print to (Default: QLBPROC.LST): "
FILE_HEADING = " " * 15 + "Quick Library files in directory "


def pad(text):
    return text.ljust(80)


class Drive:
    def __init__(self, libraries=("A.QLB", "B.QLB"), settings=("", "", "", "", "")):
        self.root = tempfile.mkdtemp(prefix="tarsen-dirlist-e2e-")
        self.work = os.path.join(self.root, "WORK")
        self.libs = os.path.join(self.root, "LIBS")
        os.makedirs(self.work)
        os.makedirs(self.libs)
        for image in SCREEN_IMAGES:
            shutil.copy(os.path.join(SOURCE_DIR, "screens", image), self.work)
        with open(os.path.join(self.work, "TARSEN.DEF"), "wb") as defaults:
            defaults.write(b"".join(value.encode() + b"\r\n" for value in settings))
        for name in libraries:
            self.add_library(name)
        self.printer = os.path.join(self.root, "printer.out")

    def add_library(self, relative):
        path = os.path.join(self.libs, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as library:
            library.write(b"not read by the listing")

    def make_library(self, name, code=(), data=()):
        """A real Quick Library in C:\\LIBS, made by make_qlb."""
        subprocess.run([program("make_qlb"), os.path.join(self.libs, name), "--code", *code, "--data", *data],
                       check=True)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def env(self):
        return {"TARSEN_DRIVES": "C=" + self.root, "TARSEN_PRINTER": self.printer}

    def read(self, relative):
        with open(os.path.join(self.root, relative), "rb") as f:
            return f.read()

    def exists(self, relative):
        return os.path.exists(os.path.join(self.root, relative))

    def printed(self):
        return self.read("printer.out") if self.exists("printer.out") else b""

    def free_space_line(self):
        info = os.statvfs(self.root)
        return " %d Bytes free" % min(info.f_bavail * info.f_frsize, 2147483647)

    def start(self):
        """tarsen in C:\\WORK, through both title screens to the main menu."""
        term = Terminal([program("tarsen")], cwd=self.work, env=self.env())
        term.__enter__()
        term.to_main_menu()
        return term


def sign_off(term, timeout=5.0):
    """From the main menu (there within timeout) to the end of the program; its exit status."""
    term.wait_for("Main Menu", timeout)
    term.send("0")
    term.wait_for("Thank you for using TARSEN")
    term.send(" ")
    return term.exit_status()


def wait_for_row(term, row, text, timeout=5.0):
    term.wait_until(lambda: term.rows()[row - 1] == pad(text), timeout, "row %d reading %r" % (row, text))
