"""`tarsen init` makes a directory the full-screen program starts in: in an
empty directory, then `tarsen` there reaches the main screen in a real
terminal; a second init keeps the TARSEN.DEF the user edited."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from tmuxdriver import Terminal, program  # noqa: E402

FILES = ["TARSEN.DEF", "cs.ovl", "hdr2.ovl", "main.ovl", "list.ovl", "DEFSET.OVL", "soreg.ovl"]


def init(directory, cwd):
    # The bare binary, copied away from the build tree: the images are its own.
    return subprocess.run([os.path.join(cwd, "tarsen"), "init", directory], capture_output=True, text=True,
                          timeout=10, cwd=cwd)


def main():
    work = tempfile.mkdtemp(prefix="tarsen-init-")
    try:
        shutil.copy(program("tarsen"), os.path.join(work, "tarsen"))
        place = os.path.join(work, "place")
        first = init("place", work)
        assert first.returncode == 0 and first.stderr == "", first
        assert first.stdout == "made place\n" + "".join(f"made place/{name}\n" for name in FILES), first.stdout
        with open(os.path.join(place, "TARSEN.DEF"), "rb") as f:
            assert f.read() == b"\r\n" * 5

        with Terminal([os.path.join(work, "tarsen")], cwd=place, env={"TARSEN_DRIVES": "C=" + place}) as t:
            t.wait_for("Press any key to continue")
            t.send(" ")
            t.wait_for("What TARSEN does")
            t.send(" ")
            screen = t.wait_for("Main Menu")
            assert "(53)" not in screen, screen
            t.send("0")
            t.wait_for("Thank you for using TARSEN")
            t.send(" ")
            assert t.exit_status() == 0

        edited = b"LIBS\r\n3\r\n\r\n1\r\n\r\n"
        with open(os.path.join(place, "TARSEN.DEF"), "wb") as f:
            f.write(edited)
        second = init("place", work)
        assert second.returncode == 0, second
        assert second.stdout == "".join(f"kept place/{name}\n" for name in FILES), second.stdout
        with open(os.path.join(place, "TARSEN.DEF"), "rb") as f:
            assert f.read() == edited
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("all passed")


if __name__ == "__main__":
    main()
