"""The program's entry: --version and --help, no other arguments, and the
clear refusals when there is no terminal or the drive map is unusable."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from demostage import DemoDirectory  # noqa: E402
from tmuxdriver import Terminal, program  # noqa: E402


def run(args, **kwargs):
    return subprocess.run([program("tarsen"), *args], capture_output=True, text=True, timeout=10, **kwargs)


def main():
    version = run(["--version"])
    assert version.returncode == 0 and version.stdout.startswith("tarsen "), version
    usage = run(["--help"])
    assert usage.returncode == 0 and "Usage: tarsen" in usage.stdout, usage
    unknown = run(["GRAPHICS.QLB"])
    assert unknown.returncode == 2 and "tarsen --help" in unknown.stderr, unknown

    # No controlling terminal at all, in a directory it could start in.
    with DemoDirectory() as demo:
        alone = run([], stdin=subprocess.DEVNULL, start_new_session=True, cwd=demo.path)
    assert alone.returncode == 2, alone
    assert alone.stderr.startswith("tarsen: ") and "terminal" in alone.stderr, alone.stderr

    # A drive map that holds no drive with the current directory: refused on
    # standard error, and the message stays on the terminal.
    with DemoDirectory() as demo:
        with Terminal([program("tarsen"), ";", "echo", "status=$?"], cwd=demo.path,
                      env={"TARSEN_DRIVES": "D=/nonexistent-drive"}, shell_first=True) as t:
            t.wait_for("status=2")
            screen = t.screen()
            assert "tarsen: TARSEN_DRIVES" in screen, screen
            assert "Main Menu" not in screen and "Quick Library Inspector" not in screen, screen
    print("all passed")


if __name__ == "__main__":
    main()
