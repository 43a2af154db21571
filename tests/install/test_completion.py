"""The completions, installed: bash (with bash-completion), zsh and fish, each
in a terminal, find them where the install put them and complete what a user
types up to a Tab. The cases come from the command table the completions are
made from (the build's completion/commands.json, whose commands are those
tarsen --help shows): every command and long option from its first letters,
no option of another command, and each operand by its kind, in a directory
holding libraries, archives, other files and a directory, and with nothing
typed yet in its subdirectory, which holds a directory and another file.
Inside an archive (ARCHIVE:, nested ones too) the members come from tarsen
itself: its libraries, nested archives and the folders holding them."""

import io
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from installtree import BUILD_DIR, stage_install  # noqa: E402
from tmuxdriver import Terminal  # noqa: E402

PROMPT = "ready>"
# What the Tab makes of a word at an operand of each kind the table names,
# by the directory the shell is in ("" the fixture's top, or its sub/).
LIBRARY = {("", "li"): "lib.QLB ", ("", "Mi"): "Mixed.Qlb ", ("", "su"): "sub/",  # or a directory on the way
           ("sub", ""): "inner/",
           ("", "P"): "PACK.ZIP ", ("", "PACK.ZIP:L"): "PACK.ZIP:LIBS/"}  # an archive, and a folder in it
DIRECTORY = {("", "su"): "sub/", ("sub", ""): "inner/"}
NAME = {("", "li"): "li", ("", "su"): "su", ("sub", ""): ""}
SOURCE = {("", "pr"): "prog.BAS ", ("", "Mi"): "Mixed.bi ", ("", "su"): "sub/", ("sub", ""): "inner/"}
# Past the last operand (where zsh offers the options, as it does wherever they alone may come).
NOTHING = {("", "li"): "li", ("", "su"): "su"}
OPERAND_KINDS = {"library": LIBRARY, "source": SOURCE, "directory": DIRECTORY, "word": NAME}
# The archives of the fixture's top and what they hold: PACK.ZIP, and a tar
# holding it (member paths without a leading "./"). DOCS/ holds no library.
PACK = {"GRAPHICS.QLB": b"", "LIBS/DRAW.QLB": b"", "LIBS/KEYS.QLB": b"", "DOCS/README.TXT": b"", "NOTES.TXT": b"",
        "INNER.ZIP": {"DEEP.QLB": b""}}
# Paths into them, as a library operand: whole lines before and after the Tab.
IN_ARCHIVES = [
    ("tarsen symbols T.", "tarsen symbols T.tar.gz "),  # a name of two endings
    ("tarsen symbols ol", "tarsen symbols old.Lzh "),  # in any letter case
    ("tarsen symbols c", "tarsen symbols c.tar.z "),  # of an ending spelled ".tar.Z"
    ("tarsen symbols PACK.ZIP:libs/d", "tarsen symbols PACK.ZIP:LIBS/DRAW.QLB "),
    ("tarsen symbols PACK.ZIP:IN", "tarsen symbols PACK.ZIP:INNER.ZIP "),
    ("tarsen symbols PACK.ZIP:INNER.ZIP:", "tarsen symbols PACK.ZIP:INNER.ZIP:DEEP.QLB "),
    ("tarsen symbols T.tar.gz:PACK.ZIP:G", "tarsen symbols T.tar.gz:PACK.ZIP:GRAPHICS.QLB "),
    # A folder of no library: nothing, though a host file DOCS.QLB would complete "D".
    ("tarsen symbols PACK.ZIP:D", "tarsen symbols PACK.ZIP:D"),
    ("tarsen symbols lib.QLB:", "tarsen symbols lib.QLB:"),  # a library is no archive
    # A path into an archive is one operand: NEW is completed after it.
    ("tarsen diff PACK.ZIP:GRAPHICS.QLB li", "tarsen diff PACK.ZIP:GRAPHICS.QLB lib.QLB "),
]
# What the shell lists for a line: the names shown, and names it must not show.
LISTINGS = [
    ("tarsen symbols ", ["lib.QLB", "Mixed.Qlb", "PACK.ZIP", "T.tar.gz", "old.Lzh", "sub/"],
     ["lib.txt", "prog.BAS", "Mixed.bi"]),
    ("tarsen symbols PACK.ZIP:", ["GRAPHICS.QLB", "INNER.ZIP", "LIBS/"], ["DOCS", "NOTES.TXT", "README.TXT"]),
]


def usage():
    """The commands with their flags, their options with a value (and the
    value's kind) and the kinds of their operands ("..." after one that
    repeats), from the command table, and the options before any command,
    from the synopsis tarsen --help starts with."""
    text = subprocess.run([os.path.join(BUILD_DIR, "tarsen"), "--help"], capture_output=True, text=True,
                          check=True).stdout
    shown, program_options = [], []
    for line in text.split("\n\n")[0].splitlines():
        words = re.split(r" {2,}", line.strip().removeprefix("Usage:").strip())[0].split()[1:]
        if not words:
            continue  # the full-screen program
        if words[0].startswith("-"):
            program_options = [w for w in words if w != "|"]
        else:
            shown.append(words[0])
    with open(os.path.join(BUILD_DIR, "completion", "commands.json"), encoding="utf-8") as f:
        table = json.load(f)
    if list(table) != shown:
        raise AssertionError(f"the table's commands {list(table)} are not those --help shows, {shown}")
    commands = {name: (command["flags"], command["values"],
                       [o["kind"] + ("..." if o["repeats"] else "") for o in command["operands"]])
                for name, command in table.items()}
    return commands, program_options


def prefix(word, among):
    """The shortest start of word, two characters at least, that no other of among starts with."""
    for length in range(2, len(word) + 1):
        if not any(other != word and other.startswith(word[:length]) for other in among):
            return word[:length]
    raise AssertionError(f"{word} is the start of another of {among}")


def cases():
    """(the directory, what is typed, what the line holds after the Tab)."""
    commands, program_options = usage()
    found = []
    for command in commands:
        found.append(("", f"tarsen {prefix(command, commands)}", f"tarsen {command} "))
    # Long options: a short one is whole as soon as it is typed.
    program_options = [o for o in program_options if o.startswith("--")]
    for option in program_options:
        found.append(("", f"tarsen {prefix(option, program_options)}", f"tarsen {option} "))
    every_option = {o for flags, values, _ in commands.values() for o in flags + list(values)} | set(program_options)
    for command, (options, values, operands) in commands.items():
        own = options + list(values) + ["--help"]
        for option in sorted(every_option):
            start = prefix(option, sorted(every_option | set(own)))
            found.append(("", f"tarsen {command} {start}",
                          f"tarsen {command} {option} " if option in own else f"tarsen {command} {start}"))
        # Each option's value, after the command's flags.
        for option, kind in values.items():
            before = " ".join(["tarsen", command, *options, option])
            for (directory, typed), result in OPERAND_KINDS[kind].items():
                found.append((directory, f"{before} {typed}", f"{before} {result}"))
        # Each operand in turn, and one past the last, after the command's
        # options, each with a value given one.
        for position in range(len(operands) + 1):
            kind = operands[min(position, len(operands) - 1)]
            if position == len(operands) and not kind.endswith("..."):
                completes = NOTHING
            else:
                completes = OPERAND_KINDS[kind.removesuffix("...")]
            before = " ".join(["tarsen", command, *options, *[f"{o} X" for o in values], *["X"] * position])
            for (directory, typed), result in completes.items():
                found.append((directory, f"{before} {typed}", f"{before} {result}"))
    found += [("", typed, expected) for typed, expected in IN_ARCHIVES]
    return sorted(found, key=lambda case: case[0])


def zip_bytes(members):
    """A ZIP of members (a name, and its bytes or the members of a ZIP inside)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, content in members.items():
            archive.writestr(name, zip_bytes(content) if isinstance(content, dict) else content)
    return out.getvalue()


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tarsen-completion-")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, True)
        cls.stage = os.path.join(cls.scratch, "stage")
        stage_install("/usr", cls.stage)
        cls.home = os.path.join(cls.scratch, "home")
        cls.here = os.path.join(cls.scratch, "here")
        os.makedirs(os.path.join(cls.here, "sub", "inner"))
        for name in ("lib.QLB", "lib.txt", "Mixed.Qlb", "Mixed.txt", "Mixed.bi", "prog.BAS", "prog.txt", "sub.txt",
                     "sub/notes.txt"):
            open(os.path.join(cls.here, name), "w").close()
        pack = os.path.join(cls.here, "PACK.ZIP")
        with open(pack, "wb") as f:
            f.write(zip_bytes(PACK))
        with tarfile.open(os.path.join(cls.here, "T.tar.gz"), "w:gz") as archive:
            archive.add(pack, arcname="PACK.ZIP")
        # Offered by its name alone: nothing is read of it.
        for name in ("old.Lzh", "c.tar.z"):
            open(os.path.join(cls.here, name), "w").close()
        open(os.path.join(cls.here, "DOCS.QLB"), "w").close()
        cls.cases = cases()

    def shell_file(self, path, text):
        path = os.path.join(self.home, path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def completes(self, argv, list_keys):
        """Types every case into the shell started by argv, with a Tab and a
        mark after it: the mark shows on the line once the Tab is done; then
        each line to list, with the keys that list what completes it."""
        share = os.path.join(self.stage, "usr", "share")
        env = {"HOME": self.home, "PATH": os.path.join(self.stage, "usr", "bin") + ":/usr/bin:/bin"}
        with Terminal(["env", f"XDG_DATA_DIRS={share}:/usr/share", *argv], cwd=self.here, env=env,
                      width=200) as term:
            term.wait_for(PROMPT, timeout=20)
            here = ""
            for directory, typed, expected in self.cases:
                if directory != here:
                    term.send_line(f"cd {directory}")
                    term.send("C-l")
                    term.wait_until(lambda: term.screen().strip() == PROMPT, what="the prompt alone")
                    here = directory
                with self.subTest(shell=argv[0], directory=directory, typed=typed):
                    term.send(typed, "Tab", "@@")
                    screen = term.wait_for("@@")
                    line = next(row for row in screen.splitlines() if "@@" in row)
                    self.assertEqual(line, f"{PROMPT} {expected}@@")
                term.send("C-u", "C-l")
                term.wait_until(lambda: term.screen().strip() == PROMPT, what="an empty line")
            if here:
                term.send_line(f"cd {self.here}")
                term.send("C-l")
                term.wait_until(lambda: term.screen().strip() == PROMPT, what="the prompt alone")
            for typed, shown, left_out in LISTINGS:
                with self.subTest(shell=argv[0], listed=typed):
                    term.send(typed, *list_keys)
                    term.wait_until(lambda: all(name in term.screen() for name in shown), what=f"{shown} listed")
                    screen = term.screen()
                    self.assertEqual([name for name in left_out if name in screen], [], screen)
                term.send("C-c", "C-l")
                term.wait_until(lambda: term.screen().strip() == PROMPT, what="the prompt alone")

    def test_bash_with_bash_completion(self):
        rc = self.shell_file(".bashrc", f"source /usr/share/bash-completion/bash_completion\nPS1='{PROMPT} '\n")
        self.completes(["bash", "--noprofile", "--rcfile", rc, "-i"], ["Tab", "Tab"])

    def test_zsh(self):
        # As Debian's zsh has share/zsh/vendor-completions in its fpath.
        vendor = os.path.join(self.stage, "usr", "share", "zsh", "vendor-completions")
        self.shell_file(".zshrc", f"PS1='{PROMPT} '\nfpath=({vendor} $fpath)\n"
                                  f"autoload -Uz compinit && compinit -u -d {self.home}/.zcompdump\n")
        self.completes(["zsh", "-d", "-i"], ["Tab"])

    def test_fish(self):
        self.shell_file(".config/fish/config.fish",
                        f"function fish_prompt; echo '{PROMPT} '; end\nset -g fish_greeting\n"
                        "set -g fish_autosuggestion_enabled 0\n")
        # Without it fish starts making completions from every manual page.
        os.makedirs(os.path.join(self.home, ".local", "share", "fish", "generated_completions"))
        self.completes(["fish"], ["Tab"])


if __name__ == "__main__":
    unittest.main()
