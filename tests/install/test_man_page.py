"""The manual page: it formats without a warning, it carries the program's
version, and it has the sections and names a user looks for."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installtree import MAN_PAGE, groff_warnings, version  # noqa: E402


def section(page, name):
    """The text of one section: from its .SH to the next."""
    match = re.search(r'^\.SH "?%s"?\n(.*?)(?=^\.SH |\Z)' % re.escape(name), page, re.M | re.S)
    return match.group(1) if match else None


class ManPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(MAN_PAGE, encoding="utf-8") as f:
            cls.page = f.read()

    def test_formats_without_a_warning(self):
        status, warnings = groff_warnings(self.page)
        self.assertEqual((status, warnings), (0, ""))

    def test_a_warning_would_be_seen(self):
        # The check itself: a page with a fault does make groff speak.
        _, warnings = groff_warnings(self.page + ".XY unknown macro\n\\*[nosuchstring]\n")
        self.assertNotEqual(warnings, "")

    def test_carries_the_version_of_the_program(self):
        header = re.search(r'^\.TH TARSEN 1 "[0-9-]+" "tarsen ([^"]+)"', self.page, re.M)
        self.assertIsNotNone(header)
        self.assertEqual(header.group(1), version())

    def test_has_every_section_and_documents_what_a_user_meets(self):
        expected = {
            "NAME": [r"tarsen \\- "],
            "SYNOPSIS": [r"^\.B tarsen$", "symbols", "libraries", "find", "init", r"\\-\\-help", r"\\-\\-version"],
            "DESCRIPTION": ["Quick Library", "code symbols", "data symbols"],
            "MAIN MENU": [r"^\.B 1$", r"^\.B 2$", r"^\.B 3$", r"^\.B 4$", r"^\.BR H ", r"^\.B 0$",
                          # every name left out, and the one shown blank
                          r"two underscores", r"^\.BR \$ ,$", r"^\.BR B\$ ,$", r"^\.BR b\$ \)$", "40 bytes or more"],
            "THE BREAK KEY": ["Ctrl\\+C", r"\*Break\*", "130"],
            "COMMANDS": ["symbols", "libraries", "find", "init"],
            "ARCHIVES": ["libarchive", r"\.lzh", "ARCHIVE : MEMBER", "byte order of their member paths",
                         "code page 437", "larger than 64 MiB", "encrypted, not read", "damaged archive",
                         "more than 8 archives deep"],
            "COMPLETION": ["bash", "zsh", "fish", "archives", r"^\.IB ARCHIVE :$", r"^\.B tarsen __complete$"],
            "ENVIRONMENT": ["TARSEN_DRIVES", "TARSEN_PRINTER", "COMSPEC", "SHELL", "TERM", "LC_ALL", "LANG"],
            "FILES": ["TARSEN.DEF", "cs.ovl", "hdr2.ovl", "main.ovl", "soreg.ovl", "DEFSET.OVL", "list.ovl"],
            "EXIT STATUS": [r"^\.B 0$", r"^\.B 130$", r"^\.B 2$", r"^\.B 70$", r"^\.B find$", "1 when nothing",
                            "a named library is not a valid", "cannot be written"],
            "EXAMPLES": ["tarsen init"],
            "DOS BEHAVIOUR": ["8.3", "MY\\\\-GRA~1.QLB", "Press ENTER to continue", "not found"],
        }
        for name, patterns in expected.items():
            text = section(self.page, name)
            self.assertIsNotNone(text, name)
            for pattern in patterns:
                self.assertRegex(text, re.compile(pattern, re.M), name)


if __name__ == "__main__":
    unittest.main()
