"""Where the install tests find the build and the sources."""

import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD_DIR = os.path.abspath(os.environ.get("TARSEN_BUILD_DIR", os.path.join(HERE, "..", "..", "build")))
SOURCE_DIR = os.path.abspath(os.environ.get("TARSEN_SOURCE_DIR", os.path.join(HERE, "..", "..")))
MAN_PAGE = os.path.join(SOURCE_DIR, "man", "tarsen.1")


def version():
    """The version the built program reports."""
    out = subprocess.run([os.path.join(BUILD_DIR, "tarsen"), "--version"], capture_output=True, text=True,
                         check=True).stdout
    return re.fullmatch(r"tarsen (\S+)\n", out).group(1)


def stage_install(prefix, destdir):
    """make install's CMake step, stripping, into prefix under destdir, for CMake's install component of its
    own: its manifest (install_manifest_Unspecified.txt) is not the one a user's make install or make deb
    leaves in the build tree."""
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix, "--component", "Unspecified", "--strip"],
                   env=dict(os.environ, DESTDIR=destdir), check=True, capture_output=True)
    return os.path.join(BUILD_DIR, "install_manifest_Unspecified.txt")


def left_unstripped(binary):
    """The sections an ELF file still has that a stripped install, stripping as Debian does, leaves out: the
    symbols, the debugging information, the compilers' .comment and .note."""
    listing = subprocess.run(["readelf", "-SW", binary], capture_output=True, text=True, check=True).stdout
    names = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", listing, re.M)
    return [n for n in names if n in (".symtab", ".comment", ".note") or n.startswith(".debug")]


def groff_warnings(page_text):
    """What groff says about a manual page when it formats it, every warning on."""
    run = subprocess.run(["groff", "-man", "-ww", "-z"], input=page_text, capture_output=True, text=True)
    return run.returncode, run.stderr
