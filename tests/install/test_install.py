"""make install and make uninstall, as their recipes run them: CMake's
stripped install of the built tree under a PREFIX and a DESTDIR, then the
record of what it put in place, from which uninstall takes it away again.
The record is kept in a temporary directory, not in the build tree.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installtree import SOURCE_DIR, groff_warnings, left_unstripped, stage_install, version  # noqa: E402

RECORD_SCRIPT = os.path.join(SOURCE_DIR, "cmake", "InstallRecord.cmake")


def tree(root):
    """Every path under root, relative, directories ending in /."""
    found = []
    for directory, subdirectories, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        found += [os.path.join(relative, d) + "/" for d in subdirectories]
        found += [os.path.join(relative, f) for f in files]
    return sorted(os.path.normpath(p) + ("/" if p.endswith("/") else "") for p in found)


class Install(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tarsen-install-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.record_dir = os.path.join(self.scratch, "record")
        os.makedirs(self.record_dir)

    def install(self, prefix, destdir=""):
        shutil.copy(stage_install(prefix, destdir), os.path.join(self.record_dir, "install_manifest.txt"))
        subprocess.run(["cmake", "-DACTION=record", "-DBUILD=" + self.record_dir, "-P", RECORD_SCRIPT],
                       env=dict(os.environ, DESTDIR=destdir), check=True, capture_output=True)

    def uninstall(self, prefix, destdir=""):
        return subprocess.run(["cmake", "-DACTION=remove", "-DBUILD=" + self.record_dir, "-DPREFIX=" + prefix,
                               "-P", RECORD_SCRIPT], env=dict(os.environ, DESTDIR=destdir),
                              capture_output=True, text=True)

    def test_staged_install_holds_what_a_user_needs_and_uninstall_leaves_nothing(self):
        stage = os.path.join(self.scratch, "stage")
        os.makedirs(stage)
        self.install("/usr", stage)
        installed = tree(stage)
        for path in ("usr/bin/tarsen", "usr/share/man/man1/tarsen.1", "usr/share/doc/tarsen/README.md",
                     "usr/share/doc/tarsen/changelog", "usr/share/doc/tarsen/copyright",
                     "usr/share/bash-completion/completions/tarsen", "usr/share/zsh/vendor-completions/_tarsen",
                     "usr/share/fish/vendor_completions.d/tarsen.fish"):
            self.assertIn(path, installed)
        self.assertTrue(os.access(os.path.join(stage, "usr/bin/tarsen"), os.X_OK))
        self.assertEqual(left_unstripped(os.path.join(stage, "usr/bin/tarsen")), [])

        # The program needs nothing from the source tree.
        elsewhere = os.path.join(self.scratch, "elsewhere")
        os.makedirs(elsewhere)
        run = subprocess.run([os.path.join(stage, "usr/bin/tarsen"), "--version"], cwd=elsewhere,
                             capture_output=True, text=True, env={"PATH": "/usr/bin:/bin"})
        self.assertEqual((run.returncode, run.stdout), (0, "tarsen %s\n" % version()))
        with open(os.path.join(stage, "usr/share/man/man1/tarsen.1"), encoding="utf-8") as page:
            self.assertEqual(groff_warnings(page.read()), (0, ""))
        # The pictures the installed README shows are beside it.
        readme = os.path.join(stage, "usr/share/doc/tarsen/README.md")
        with open(readme, encoding="utf-8") as f:
            pictures = re.findall(r"!\[[^\]]*\]\(([^)]+)\)", f.read())
        self.assertEqual(len(pictures), 4)
        for picture in pictures:
            self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(readme), picture)), picture)

        removed = self.uninstall("/usr", stage)
        self.assertEqual(removed.returncode, 0, removed.stderr)
        self.assertEqual(tree(stage), [])
        self.assertFalse(os.path.exists(os.path.join(self.record_dir, "installed.txt")))

    def test_uninstall_with_other_settings_removes_nothing(self):
        stage = os.path.join(self.scratch, "stage")
        os.makedirs(stage)
        self.install("/usr", stage)
        installed = tree(stage)
        for prefix, destdir in (("/usr/local", stage), ("/usr", ""), ("/usr", os.path.join(self.scratch, "other"))):
            refused = self.uninstall(prefix, destdir)
            self.assertNotEqual(refused.returncode, 0, (prefix, destdir))
            self.assertIn("uninstall with the DESTDIR and PREFIX of that install", " ".join(refused.stderr.split()))
            self.assertEqual(tree(stage), installed)

    def test_real_install_keeps_the_shared_directories_it_leaves_empty(self):
        prefix = os.path.join(self.scratch, "prefix")
        os.makedirs(os.path.join(prefix, "share", "doc", "other"))
        self.install(prefix)
        removed = self.uninstall(prefix)
        self.assertEqual(removed.returncode, 0, removed.stderr)
        self.assertEqual(tree(prefix), ["bin/", "share/", "share/bash-completion/",
                                        "share/bash-completion/completions/", "share/doc/", "share/doc/other/",
                                        "share/fish/", "share/fish/vendor_completions.d/", "share/man/",
                                        "share/man/man1/", "share/zsh/", "share/zsh/vendor-completions/"])

    def test_uninstall_without_an_install_says_so(self):
        refused = self.uninstall("/usr/local")
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("nothing that make install put in place is known", " ".join(refused.stderr.split()))


if __name__ == "__main__":
    unittest.main()
