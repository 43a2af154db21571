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


def groff_warnings(page_text):
    """What groff says about a manual page when it formats it, every warning on."""
    run = subprocess.run(["groff", "-man", "-ww", "-z"], input=page_text, capture_output=True, text=True)
    return run.returncode, run.stderr
