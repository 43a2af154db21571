"""A fresh demo directory for an end-to-end test, made by build/make_demo."""

import os
import shutil
import subprocess
import tempfile

from tmuxdriver import BUILD_DIR, SOURCE_DIR, program


class DemoDirectory:
    """The staged demo in a temporary directory, removed afterwards."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="tarsen-demo-")
        env = dict(os.environ, TARSEN_SOURCE_DIR=os.path.abspath(SOURCE_DIR))
        subprocess.run([program("make_demo"), self.path], check=True, env=env, capture_output=True)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data: bytes):
        os.makedirs(os.path.dirname(self.file(name)), exist_ok=True)
        with open(self.file(name), "wb") as f:
            f.write(data)

    def read(self, name) -> bytes:
        with open(self.file(name), "rb") as f:
            return f.read()

    def environment(self):
        """Drive C: is the demo directory, the current directory its root."""
        return {"TARSEN_DRIVES": "C=" + self.path}
