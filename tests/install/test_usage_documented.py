"""Every way to call a command that the usage shows (tarsen --help, made from
the command table) stands word for word in the manual page's SYNOPSIS and in
the README's list of the commands for scripts: a command added to the table
and not to them fails here."""

import json
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installtree import BUILD_DIR, MAN_PAGE, SOURCE_DIR  # noqa: E402


def command_ways():
    """The usage's lines "tarsen COMMAND ...", from the program itself."""
    text = subprocess.run([os.path.join(BUILD_DIR, "tarsen"), "--help"], capture_output=True, text=True,
                          check=True).stdout
    ways = [line.strip().removeprefix("Usage:").strip() for line in text.split("\n\n")[0].splitlines()]
    return [way for way in ways if re.fullmatch(r"tarsen [a-z]+( .*)?", way)]


class UsageDocumented(unittest.TestCase):
    def test_the_usage_names_every_command_of_the_table(self):
        with open(os.path.join(BUILD_DIR, "completion", "commands.json"), encoding="utf-8") as f:
            table = json.load(f)
        self.assertEqual([way.split()[1] for way in command_ways()], list(table))

    def test_the_manual_pages_synopsis_holds_each_way(self):
        page = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", MAN_PAGE], capture_output=True, text=True,
                              check=True).stdout
        synopsis = re.search(r"^SYNOPSIS\n(.*?)\n\n", page, re.M | re.S).group(1)
        lines = [line.strip() for line in synopsis.splitlines()]
        for way in command_ways():
            self.assertIn(way, lines)

    def test_the_readme_lists_each_way(self):
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        section = readme[readme.index("## The command line for scripts"):]
        lines = [line.strip() for line in section.splitlines() if line.startswith("    tarsen ")]
        for way in command_ways():
            self.assertIn(way, lines)


if __name__ == "__main__":
    unittest.main()
