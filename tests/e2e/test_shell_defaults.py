"""The defaults form in a real terminal: five values typed, saved as exactly
five CR LF lines, and used by the main screen that follows at once."""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from demostage import DemoDirectory  # noqa: E402
from tmuxdriver import Terminal, program  # noqa: E402


def to_main_screen(t):
    t.wait_for("Press any key to continue")
    t.send(" ")
    t.wait_for("What TARSEN does")
    t.send(" ")
    t.wait_for("Main Menu")


def main():
    with DemoDirectory() as demo:
        with Terminal([program("tarsen")], cwd=demo.path, env=demo.environment()) as t:
            to_main_screen(t)
            t.send("1")
            t.wait_for("Set Global Defaults")
            for value in (" LIBS ", "3", "OUT.LST", "2", "IMAGES"):
                t.send(value, "Enter")
            # The new image directory does not exist yet: the next START
            # already looks there, and retries after a key.
            t.wait_for("(76) Path Not Found")
            saved = demo.read("TARSEN.DEF")
            assert saved == b" LIBS \r\n3\r\nOUT.LST\r\n2\r\nIMAGES\r\n", saved
            os.mkdir(demo.file("IMAGES"))
            os.rename(demo.file("main.ovl"), demo.file("IMAGES/main.ovl"))
            t.send("Enter")
            t.wait_for("Main Menu")
            # A break during the entries keeps the file as it was.
            t.send("1")
            t.wait_for("Set Global Defaults")
            t.send("NEW", "Enter", "C-c")
            t.wait_for("*Break*")
            t.send(" ")
            assert t.exit_status() == 130
            assert demo.read("TARSEN.DEF") == saved
            leftovers = sorted(os.listdir(demo.path))
            assert leftovers == sorted(["DEFSET.OVL", "IMAGES", "LIBS", "TARSEN.DEF", "cs.ovl", "hdr2.ovl",
                                        "list.ovl", "soreg.ovl"]), leftovers
    print("all passed")


if __name__ == "__main__":
    main()
