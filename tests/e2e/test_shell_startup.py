"""Start-up in a real terminal: a directory holding none of the program's
files refused before the terminal is touched; the defaults file and the
start-up images missing or short are reported below the command line and
retried after each key; then the title screens, the main screen with its
clock, and the help."""

import datetime
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from demostage import DemoDirectory  # noqa: E402
from tmuxdriver import Terminal, program, run_on_a_terminal  # noqa: E402

FAILURES = []


def check(condition, what, screen=""):
    if not condition:
        FAILURES.append(what)
        print("FAILED:", what, "\n" + screen)


def a_directory_holding_none_of_its_files_is_refused_before_the_terminal_is_touched():
    with tempfile.TemporaryDirectory(prefix="tarsen-empty-") as empty:
        for name in ("README", "LIB.QLB", ".TARSEN.DEF", "cs.ovl.bak"):  # none of them is one of its files
            with open(os.path.join(empty, name), "wb") as f:
                f.write(b"x")
        os.mkdir(os.path.join(empty, "main.ovl.d"))
        status, error, written = run_on_a_terminal([program("tarsen")], empty)
        check(status == 2, f"exit status 2, not {status}")
        check(error == f'tarsen: {os.path.realpath(empty)} holds no TARSEN.DEF or screen images; '
                       'run "tarsen init" there first, or start tarsen in a directory made by it\n',
              f"one sentence on standard error: {error!r}")
        check(written == b"", f"nothing written to the terminal: {written!r}")
    # Any one of them there, in any letter case: the program starts as it did.
    for name in ("tarsen.def", "CS.OVL", "Soreg.Ovl"):
        with tempfile.TemporaryDirectory(prefix="tarsen-one-") as one:
            with open(os.path.join(one, name), "wb") as f:
                f.write(b"")
            status, error, written = run_on_a_terminal([program("tarsen")], one, seconds=1)
            check(status is None and error == "", f"with {name} only: still running, nothing on standard error "
                                                  f"({status}, {error!r})")
            check(b"File Not Found" in written or b"Input Past End" in written,
                  f"with {name} only: the missing file reported on the screen", repr(written[-300:]))


def missing_defaults_file_is_reported_below_the_command_line():
    with DemoDirectory() as demo:
        os.remove(demo.file("TARSEN.DEF"))
        with Terminal([program("tarsen")], cwd=demo.path, env=demo.environment(), shell_first=True) as t:
            t.wait_for("(53) File Not Found")
            rows = t.rows()
            command_row = next(i for i, r in enumerate(rows) if "tarsen" in r)
            check(rows[command_row + 1].rstrip() == "(53) File Not Found", "message below the command", t.screen())
            check(rows[command_row + 2].rstrip() == "Press ENTER to continue", "prompt below the message", t.screen())
            t.send("x")
            t.wait_until(lambda: t.screen().count("(53) File Not Found") == 2, what="second report")
            t.send("Escape")
            t.wait_until(lambda: t.screen().count("(53) File Not Found") == 3, what="third report")
            demo.write("TARSEN.DEF", b"\r\n" * 5)
            t.send("Enter")
            t.wait_for("Press any key to continue")
            t.send(" ")
            t.wait_for("What TARSEN does")
            t.send(" ")
            t.wait_for("Main Menu")
            t.send("0")
            t.wait_for("Thank you for using TARSEN")
            t.send(" ")
            t.wait_until(lambda: "Thank you" not in t.screen(), what="sign-off cleared")


def short_defaults_file_fails_its_fourth_read():
    with DemoDirectory() as demo:
        demo.write("TARSEN.DEF", b"LIBS\r\n\r\n\r\n")
        with Terminal([program("tarsen")], cwd=demo.path, env=demo.environment()) as t:
            t.wait_for("(62) Input Past End of File")
            t.send("a")
            t.wait_until(lambda: t.screen().count("(62) Input Past End of File") == 2, what="repeated 62")
            t.send("C-c")
            t.wait_for("*Break*")
            t.send(" ")
            check(t.exit_status() == 130, "break ends with 130")


def missing_main_image_is_retried():
    with DemoDirectory() as demo:
        main_image = demo.read("main.ovl")
        os.remove(demo.file("main.ovl"))
        with Terminal([program("tarsen")], cwd=demo.path, env=demo.environment()) as t:
            t.wait_for("Press any key to continue")
            t.send(" ")
            t.wait_for("What TARSEN does")
            t.send(" ")
            t.wait_for("(53) File Not Found")
            t.send("k")
            t.wait_until(lambda: t.screen().count("(53) File Not Found") == 2, what="repeated 53")
            demo.write("main.ovl", main_image)
            t.send("k")
            t.wait_for("Main Menu")


def main_screen_clock_help_and_sign_off():
    with DemoDirectory() as demo:
        with Terminal([program("tarsen")], cwd=demo.path, env=demo.environment(), shell_first=True) as t:
            t.wait_for("Press any key to continue")
            t.send("q")
            t.wait_for("What TARSEN does")
            t.send("q")
            t.wait_for("Main Menu")
            row = t.rows()[1]
            today = datetime.date.today().strftime("%m-%d-%Y")
            check(row[65:75] == today, "date at row 2, column 66", t.screen())
            first = row[5:13]
            check(time.strptime(first, "%H:%M:%S") is not None, "time at row 2, column 6", t.screen())
            t.wait_until(lambda: t.rows()[1][5:13] != first, timeout=3, what="the clock runs")
            now = datetime.datetime.now().strftime("%H:%M:%S")
            shown = t.rows()[1][5:13]
            delta = abs((datetime.datetime.strptime(now, "%H:%M:%S") - datetime.datetime.strptime(shown, "%H:%M:%S")).total_seconds())
            check(delta <= 2, f"time shown {shown} follows the clock {now}")
            # Keys that choose nothing leave the main screen as it is.
            t.send("7", "z", "F5", "Up")
            time.sleep(0.3)
            check("Main Menu" in t.screen(), "other keys ignored", t.screen())
            t.send("h")
            t.wait_for("On-Line Help")
            colours = t.screen(colours=True)
            check(re.search(r"[\[;]44[;m]", colours) is not None, "help on blue", colours)
            t.send("3")
            t.wait_for("Help on Viewing .QBL Procedure Names")
            t.send("x")
            t.wait_for("Select Help Topic to View:")
            t.send("x")
            t.wait_for("Main Menu")
            t.send("0")
            t.wait_for("Thank you for using TARSEN")
            t.send("Enter")
            t.wait_until(lambda: "Thank you" not in t.screen(), what="sign-off cleared")
            # The shell takes over a restored terminal: it echoes what is typed.
            t.send_line("echo status=$?")
            t.wait_for("status=0")
            check(t.screen().strip().startswith("$ echo status=$?") or "echo status=$?" in t.screen(),
                  "typed command echoed", t.screen())


def main():
    for case in (a_directory_holding_none_of_its_files_is_refused_before_the_terminal_is_touched,
                 missing_defaults_file_is_reported_below_the_command_line,
                 short_defaults_file_fails_its_fourth_read,
                 missing_main_image_is_retried,
                 main_screen_clock_help_and_sign_off):
        try:
            case()
        except AssertionError as error:
            FAILURES.append(f"{case.__name__}: {error}")
            print("FAILED:", case.__name__, error)
    if FAILURES:
        sys.exit(1)
    print("all passed")


if __name__ == "__main__":
    main()
