"""make deb: the Debian package CPack builds from the install, named
tarsen_VERSION_ARCH.deb, its dependencies found by dpkg-shlibdeps, holding
the program (stripped), the compressed manual page, the README with its
pictures, the changelog, the copyright and the completions; lintian finds
nothing in it. Installing it (dpkg -i) is left to a person: it changes the
system."""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installtree import BUILD_DIR, groff_warnings, left_unstripped, version  # noqa: E402


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tarsen-deb-")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, True)
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                        "-B", cls.scratch], check=True, capture_output=True)
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        cls.deb = os.path.join(cls.scratch, "tarsen_%s_%s.deb" % (version(), arch))

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_is_named_and_described_as_debian_packages_are(self):
        self.assertTrue(os.path.isfile(self.deb), os.listdir(self.scratch))
        self.assertEqual(self.field("Package"), "tarsen")
        self.assertEqual(self.field("Version"), version())
        self.assertEqual(self.field("Section"), "utils")
        self.assertTrue(self.field("Description").startswith("looks inside QBX Quick Libraries"))

    def test_depends_on_the_shared_libraries_the_program_uses(self):
        depends = [d.strip() for d in self.field("Depends").split(",")]
        names = [d.split()[0] for d in depends]
        # Found by dpkg-shlibdeps, each with the least version the program needs.
        for library in ("libc6", "libtinfo6", "libarchive13"):
            self.assertIn(library, names)
        self.assertTrue(all("(>=" in d for d in depends), depends)

    def test_holds_the_program_its_manual_page_and_readme(self):
        unpacked = os.path.join(self.scratch, "unpacked")
        subprocess.run(["dpkg-deb", "-x", self.deb, unpacked], check=True)
        files = sorted(os.path.relpath(os.path.join(d, f), unpacked)
                       for d, _, names in os.walk(unpacked) for f in names)
        self.assertEqual(files, ["usr/bin/tarsen",
                                 "usr/share/bash-completion/completions/tarsen",
                                 "usr/share/doc/tarsen/README.md",
                                 "usr/share/doc/tarsen/changelog.gz",
                                 "usr/share/doc/tarsen/copyright",
                                 "usr/share/doc/tarsen/docs/defaults-form.svg",
                                 "usr/share/doc/tarsen/docs/directory-listing.svg",
                                 "usr/share/doc/tarsen/docs/main-menu.svg",
                                 "usr/share/doc/tarsen/docs/symbol-listing.svg",
                                 "usr/share/fish/vendor_completions.d/tarsen.fish",
                                 "usr/share/man/man1/tarsen.1.gz",
                                 "usr/share/zsh/vendor-completions/_tarsen"])
        run = subprocess.run([os.path.join(unpacked, "usr/bin/tarsen"), "--version"], capture_output=True,
                             text=True)
        self.assertEqual(run.stdout, "tarsen %s\n" % version())
        self.assertEqual(left_unstripped(os.path.join(unpacked, "usr/bin/tarsen")), [])
        with gzip.open(os.path.join(unpacked, "usr/share/man/man1/tarsen.1.gz"), "rt", encoding="utf-8") as page:
            self.assertEqual(groff_warnings(page.read()), (0, ""))
        # The changelog's latest entry is this version's.
        changelog = os.path.join(unpacked, "usr/share/doc/tarsen/changelog.gz")
        latest = subprocess.run(["dpkg-parsechangelog", "-l", changelog, "-S", "Version"], capture_output=True,
                                text=True, check=True).stdout
        self.assertEqual(latest, version() + "\n")

    def test_lintian_finds_nothing(self):
        # Every tag shown, information, pedantic and experimental ones and overridden ones too.
        run = subprocess.run(["lintian", "--allow-root", "--display-info", "--pedantic", "--display-experimental",
                              "--show-overrides", self.deb], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "", ""))


if __name__ == "__main__":
    unittest.main()
