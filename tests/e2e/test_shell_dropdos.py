"""The drop to DOS in a real terminal: COMSPEC's shell runs below the notice,
and after EXIT the main screen is drawn anew."""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from demostage import DemoDirectory  # noqa: E402
from tmuxdriver import Terminal, program  # noqa: E402


def main():
    with DemoDirectory() as demo:
        env = demo.environment()
        env["COMSPEC"] = "/bin/sh"
        with Terminal([program("tarsen")], cwd=demo.path, env=env) as t:
            t.wait_for("Press any key to continue")
            t.send(" ")
            t.wait_for("What TARSEN does")
            t.send(" ")
            t.wait_for("Main Menu")
            t.send("4")
            t.wait_for("Type <EXIT> to return to TARSEN")
            assert t.rows()[0].rstrip() == "Type <EXIT> to return to TARSEN", t.screen()
            t.send_line("echo from-the-shell-$((6*7))")
            t.wait_for("from-the-shell-42")
            t.send_line("exit")
            t.wait_for("Main Menu")
            screen = t.screen()
            assert "from-the-shell" not in screen, screen
            assert "Type <EXIT>" not in screen, screen
            t.send("0")
            t.wait_for("Thank you for using TARSEN")
            t.send(" ")
            assert t.exit_status() == 0
    print("all passed")


if __name__ == "__main__":
    main()
