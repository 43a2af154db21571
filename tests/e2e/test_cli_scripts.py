"""The commands for scripts in the pipelines a script writes, over the demo's
own libraries: a name past the full screen's 40 bytes shown and found whole,
and noted by check as the one the screen shows blank; a library piped in on
standard input; and JSON paths that jq hands on exactly, with the bytes of a
name that is not UTF-8 beside it."""

import base64
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from demostage import DemoDirectory  # noqa: E402
from tmuxdriver import program  # noqa: E402

LONG_NAME = "CorrelationCoefficientOfPearsonBetweenTwo"  # 41 bytes, in Statistics Toolkit.qlb


def shell(command, cwd):
    return subprocess.run(["sh", "-c", command], capture_output=True, cwd=cwd, timeout=30,
                          env=dict(os.environ, TARSEN=program("tarsen"), LC_ALL="C.UTF-8"))


def main():
    with DemoDirectory() as demo:
        libs = demo.file("LIBS")

        symbols = shell('"$TARSEN" symbols "Statistics Toolkit.qlb"', libs)
        assert symbols.returncode == 0, symbols
        assert f"code {LONG_NAME}\n".encode() in symbols.stdout, symbols.stdout
        found = shell('"$TARSEN" find "correlation*"', libs)
        assert found.returncode == 0, found
        assert found.stdout == f"Statistics Toolkit.qlb: code {LONG_NAME}\n".encode(), found.stdout

        damaged = shell('"$TARSEN" check . | grep -v ": ok$"', libs)
        assert damaged.stdout == (b"./NOTALIB.QLB: not a valid Quick Library\n"
                                  b"./Statistics Toolkit.qlb: note: 1 name of 40 bytes or more "
                                  b"(the full-screen listing shows it as a blank line)\n"), damaged

        piped = shell('cat GRAPHICS.QLB | "$TARSEN" symbols -', libs)
        named = shell('"$TARSEN" symbols GRAPHICS.QLB', libs)
        assert piped.returncode == 0 and piped.stderr == b"", piped
        assert piped.stdout == named.stdout and b"code DRAWBOX\n" in piped.stdout, piped.stdout

        odd = demo.file("odd")
        os.mkdir(odd)
        newline, not_utf8 = b"a\nb.qlb", b"c\xff\xfe.qlb"
        for name in (newline, not_utf8, b"a\\x0ab.qlb"):
            shutil.copy(os.path.join(libs, "KEYBOARD.QLB"), os.path.join(odd.encode(), name))
        first = shell("\"$TARSEN\" libraries --json | jq -r '.[0].path'", odd)
        assert first.returncode == 0, first
        assert first.stdout == newline + b"\n", first.stdout
        listing = shell("\"$TARSEN\" libraries --json | jq -r '.[2].path, .[2].path_bytes'", odd)
        shown, path_bytes = listing.stdout.decode().splitlines()
        assert shown == "c\ufffd\ufffd.qlb", shown
        assert base64.b64decode(path_bytes) == not_utf8, path_bytes
        # In text, the two names that look alike in JSON's escapes are told apart by it.
        text = shell('"$TARSEN" libraries', odd)
        assert text.stdout.splitlines()[:2] == [b"a\\x0ab.qlb: 3 code, 1 data"] * 2, text.stdout
    print("all passed")


if __name__ == "__main__":
    main()
