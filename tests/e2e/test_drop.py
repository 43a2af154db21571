"""The drop to the command interpreter in a real terminal: the user's shell
gets the terminal in its normal modes below the drop's message, Ctrl+C there
is the shell's business, and leaving the shell brings back the main screen."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from tmuxdriver import SOURCE_DIR, Terminal, program  # noqa: E402

SCREEN_IMAGES = ["cs.ovl", "hdr2.ovl", "main.ovl", "soreg.ovl", "DEFSET.OVL", "list.ovl"]


def main():
    root = tempfile.mkdtemp(prefix="tarsen-drop-e2e-")
    try:
        work = os.path.join(root, "WORK")
        os.makedirs(work)
        for image in SCREEN_IMAGES:
            shutil.copy(os.path.join(SOURCE_DIR, "screens", image), work)
        with open(os.path.join(work, "TARSEN.DEF"), "wb") as defaults:
            defaults.write(b"\r\n" * 5)
        shell = os.path.join(root, "usershell")
        with open(shell, "w") as script:
            script.write("#!/bin/sh\nPS1='drop> '; export PS1\nexec /bin/sh -i\n")
        os.chmod(shell, 0o755)

        env = {"TARSEN_DRIVES": "C=" + root, "COMSPEC": shell}
        with Terminal([program("tarsen")], cwd=work, env=env) as term:
            term.to_main_menu(timeout=10)
            term.send("4")
            term.wait_for("drop>")
            rows = term.rows()
            assert rows[0].rstrip() == "Type <EXIT> to return to TARSEN", rows[0]
            assert rows[1].startswith("drop>"), rows[1]

            # The terminal is in its normal modes: the shell's typing echoes.
            term.send_line("echo $((6*7)) in $(pwd)")
            term.wait_for("42 in " + os.path.realpath(work))
            term.send("C-c")
            term.send_line("echo still here")
            term.wait_for("still here\n")

            term.send_line("exit")
            term.wait_for("Main Menu")
            assert "Type <EXIT>" not in term.screen(), term.screen()
            term.send("0")
            term.wait_for("Thank you for using TARSEN")
            term.send(" ")
            assert term.exit_status() == 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
    print("ok")
