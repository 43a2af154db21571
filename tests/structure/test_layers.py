"""Every product file includes only what the README's layer table lets its folder include."""

import pathlib
import re
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
PRODUCT = ("text", "host", "archives", "console", "program", "qlb", "dirlist", "help", "shell", "cli", "screens")
QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
# The C library's own headers, which every folder may use beside the C++ ones.
C_LIBRARY = {
    "assert.h", "ctype.h", "errno.h", "float.h", "inttypes.h", "limits.h", "locale.h", "math.h",
    "setjmp.h", "signal.h", "stdarg.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h",
    "time.h", "wchar.h", "wctype.h",
}


# libarchive's headers: the archives' reader's alone, as CLI11 is the parser's.
LIBARCHIVE = {"archive.h", "archive_entry.h"}
LIBARCHIVE_FOLDER = "archives/"
CLI11_FOLDER = "cli/"
COMMENT = re.compile(r"//[^\n]*")
ERRNO = re.compile(r"\berrno\b")
# The folders that include the host's system headers and read errno: the host adapters alone.
HOST_FOLDERS = {"host/"}


def layer_table(readme):
    """The rows of the README's table "| Folder | May include |": folder -> the folders it may include."""
    rows = {}
    in_table = False
    for line in readme.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if cells == ["Folder", "May include"]:
            in_table = True
            continue
        if not in_table:
            continue
        if not line.startswith("|"):
            break
        if set(cells[0]) <= {"-"}:
            continue
        folder = cells[0].strip("`")
        allowed = set(re.findall(r"`([^`]+)`", cells[1]))
        rows[folder] = allowed | {folder}
    return rows


def folder_of(path):
    return path.parent.as_posix() + "/"


def faults(root, rows):
    """Each include a file makes that its folder's row does not allow, as text."""
    found = []
    for top in PRODUCT:
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            relative = source.relative_to(root)
            folder = folder_of(relative)
            text = source.read_text(encoding="utf-8", errors="replace")
            if folder not in rows:
                found.append(f"{relative}: its folder {folder} has no row in the README's layer table")
                continue
            for include in QUOTED.findall(text):
                target = folder_of(pathlib.PurePosixPath(include))
                if "/" not in include:
                    continue  # a header beside it
                if target not in rows[folder]:
                    found.append(f"{relative}: includes {include}, which {folder} may not")
            if folder not in HOST_FOLDERS and ERRNO.search(COMMENT.sub("", text)):
                found.append(f"{relative}: reads errno; only {sorted(HOST_FOLDERS)} do")
            for include in ANGLED.findall(text):
                if include.startswith("CLI/"):
                    if folder != CLI11_FOLDER:
                        found.append(f"{relative}: includes <{include}>; only {CLI11_FOLDER} includes CLI11")
                elif include in LIBARCHIVE:
                    if folder != LIBARCHIVE_FOLDER:
                        found.append(f"{relative}: includes <{include}>; only {LIBARCHIVE_FOLDER} includes libarchive")
                elif (include.endswith(".h") or "/" in include) and include not in C_LIBRARY:
                    if folder not in HOST_FOLDERS:
                        found.append(f"{relative}: includes the host's <{include}>; only {sorted(HOST_FOLDERS)} do")
    return found


class Layers(unittest.TestCase):
    def setUp(self):
        self.rows = layer_table((ROOT / "README.md").read_text(encoding="utf-8"))

    def test_the_table_is_read(self):
        self.assertIn("console/", self.rows)
        self.assertIn("cli/", self.rows)
        self.assertNotIn("program/", self.rows["console/"])

    def test_every_include_keeps_to_its_layer(self):
        self.assertEqual([], faults(ROOT, self.rows))

    def test_each_folder_readme_names_its_row(self):
        for folder, allowed in self.rows.items():
            readme = ROOT / folder / "README.md"
            if not readme.exists():
                self.assertFalse(folder.startswith(("host/", "archives/", "cli/")), f"{folder} has no README")
                continue
            lines = [line for line in readme.read_text(encoding="utf-8").splitlines()
                     if line.startswith("May include:")]
            with self.subTest(folder=folder):
                self.assertEqual(1, len(lines), f"{readme}: one line 'May include: ...'")
                named = set(re.findall(r"`([^`]+)`", lines[0])) | {folder}
                self.assertEqual(allowed, named)

    def test_an_include_across_a_layer_is_found(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree = pathlib.Path(scratch)
            cases = [
                ("console/files/Bad.cpp", '#include "console/Console.h"\n'),
                ("console/Bad.cpp", '#include "program/Program.h"\n'),
                ("qlb/Bad.cpp", '#include "console/terminal/Terminal.h"\n'),
                ("cli/Bad.cpp", '#include "program/Program.h"\n'),
                ("program/Bad.cpp", "#include <unistd.h>\n"),
                ("console/terminal/Bad.cpp", "#include <termios.h>\n"),
                ("console/files/Bad.cpp", "#include <fcntl.h>\n"),
                ("qlb/reader/Bad.cpp", "#include <CLI/CLI.hpp>\n"),
                ("host/Bad.cpp", "#include <archive.h>\n"),
                ("cli/sources/Bad.cpp", "#include <archive.h>\n"),
                ("cli/Bad.cpp", "#include <archive_entry.h>\n"),
                ("cli/report/Bad.cpp", "#include <CLI/CLI.hpp>\n"),
                ("cli/report/Bad.cpp", '#include "cli/walk/LibraryWalk.h"\n'),
                ("archives/Bad.cpp", '#include "cli/walk/LibraryFiles.h"\n'),
                ("cli/report/Bad.cpp", "int failed = errno;\n"),
            ]
            for path, line in cases:
                with self.subTest(path=path, line=line):
                    for old in tree.rglob("*.cpp"):
                        old.unlink()
                    (tree / path).parent.mkdir(parents=True, exist_ok=True)
                    (tree / path).write_text(line)
                    self.assertEqual(1, len(faults(tree, self.rows)), line)


if __name__ == "__main__":
    sys.exit(unittest.main())
