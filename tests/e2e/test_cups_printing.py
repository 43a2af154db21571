"""Printing on a real print system. With TARSEN_PRINTER unset the printer is
`lp`; here lp reaches a CUPS server of this test's own, whose default queue
prints on the CUPS PDF back-end, and the PDF must hold the lines of the
printer listing of a directory and of a library. A queue that rejects jobs
gives a printer error of the program's own, reported and retried until the
queue accepts jobs again; a stopped queue holds the job and prints it once
it is started again, and the program takes that job as printed.

The server is private: its configuration, spool, state and logs live in a
temporary directory, it listens only on a socket there (no network port),
and the test starts and stops it. The PDF back-end reads its own settings
from /etc/cups, so the server runs in a mount namespace of its own where
/etc/cups is the test's configuration directory; nothing outside the
temporary directory is written. The queue turns PDF into PostScript with
pdftocairo, which keeps the text's fonts, so that the PDF the back-end makes
holds text that pdftotext can read back (the default renderer draws the
glyphs as bitmaps).

Skipped, with a message, only where CUPS cannot be installed: without the
packages (make deps installs them as root) or without root (the PDF back-end
runs only as root).
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from dirlistdemo import CLOSING_PROMPT, FILE_HEADING, RULE_LINE, Drive, sign_off  # noqa: E402
from tmuxdriver import Terminal, program  # noqa: E402

PDF_BACKEND = "/usr/lib/cups/backend/cups-pdf"
PDF_PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"
CUPS_PROGRAMS = ("cupsd", "lpadmin", "lp", "lpstat", "cupsaccept", "cupsreject", "cupsenable",
                 "cupsdisable", "pdftotext", "unshare")
QUEUE = "tarsen"
ERROR_REPORT = "Press ENTER to continue"


def missing_cups():
    """Why CUPS cannot be used here, or None."""
    missing = [p for p in CUPS_PROGRAMS if shutil.which(p) is None]
    missing += [f for f in (PDF_BACKEND, PDF_PPD) if not os.path.exists(f)]
    if missing:
        return ("CUPS is not installed (missing: %s); make deps installs cups, printer-driver-cups-pdf "
                "and poppler-utils when run as root" % ", ".join(missing))
    if os.geteuid() != 0:
        return "CUPS's PDF back-end runs only as root, and this test is not root"
    return None


def die_with_parent():
    """In the child before exec: the server ends when the test process does."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def words(line):
    return " ".join(line.split())


class PrivateCups:
    """cupsd with everything in one temporary directory, and one queue."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tarsen-cups-")
        os.chmod(self.root, 0o755)  # the filters run as lp
        self.etc = os.path.join(self.root, "etc")
        self.pdf = os.path.join(self.root, "pdf")
        self.socket = os.path.join(self.root, "cups.sock")
        for sub in ("etc", "pdf", "spool", "cache", "state", "log", "pdf-spool", "tmp"):
            os.makedirs(os.path.join(self.root, sub))
        tmp = os.path.join(self.root, "tmp")
        shutil.chown(tmp, "root", "lp")
        os.chmod(tmp, 0o1770)
        self.write("cups-files.conf", "\n".join([
            "ServerRoot " + self.etc, "RequestRoot " + os.path.join(self.root, "spool"),
            "CacheDir " + os.path.join(self.root, "cache"), "StateDir " + os.path.join(self.root, "state"),
            "TempDir " + tmp, "Printcap " + os.path.join(self.root, "printcap"),
            "AccessLog " + os.path.join(self.root, "log", "access_log"),
            "ErrorLog " + os.path.join(self.root, "log", "error_log"),
            "PageLog " + os.path.join(self.root, "log", "page_log"),
            "SystemGroup root", "User lp", "Group lp"]))
        # Only the socket: no Listen or Port on the network, no browsing.
        self.write("cupsd.conf", "\n".join([
            "Listen " + self.socket, "Browsing No", "WebInterface No", "LogLevel info",
            "DefaultAuthType None",
            "<Location />", "  Order allow,deny", "  Allow all", "</Location>",
            "<Policy default>", "  <Limit All>", "    Order allow,deny", "    Allow all", "  </Limit>",
            "</Policy>"]))
        # The PDF back-end's settings, read as /etc/cups/cups-pdf.conf.
        self.write("cups-pdf.conf", "\n".join([
            "Out " + self.pdf, "AnonDirName " + self.pdf, "Spool " + os.path.join(self.root, "pdf-spool"),
            "Log " + os.path.join(self.root, "log"), "Label 1"]))
        self.env = dict(os.environ, CUPS_SERVER=self.socket, CUPS_SERVERROOT=self.etc, HOME=self.root)
        for private in ("PRINTER", "LPDEST", "TARSEN_PRINTER"):
            self.env.pop(private, None)
        self.server = None

    def write(self, name, text):
        with open(os.path.join(self.etc, name), "w") as f:
            f.write(text + "\n")

    def run(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, check=True).stdout

    def start(self):
        self.log = open(os.path.join(self.root, "log", "cupsd.out"), "w")
        self.server = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c",
             'mount --bind "$1" /etc/cups && exec cupsd -f -c "$1/cupsd.conf" -s "$1/cups-files.conf"',
             "sh", self.etc],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        deadline = time.time() + 15
        while True:
            if self.server.poll() is not None:
                raise AssertionError("cupsd did not start:\n" + self.logs())
            probe = subprocess.run(["lpstat", "-r"], env=self.env, capture_output=True, text=True)
            if "is running" in probe.stdout:
                break
            if time.time() > deadline:
                raise AssertionError("cupsd does not answer:\n" + self.logs())
            time.sleep(0.1)
        self.run("lpadmin", "-p", QUEUE, "-E", "-v", "cups-pdf:/", "-P", PDF_PPD,
                 "-o", "pdftops-renderer-default=pdftocairo")
        self.run("lpadmin", "-d", QUEUE)

    def stop(self):
        if self.server and self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        if self.server:
            self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def logs(self):
        text = ""
        for name in ("cupsd.out", "error_log"):
            path = os.path.join(self.root, "log", name)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    text += "".join(f.readlines()[-30:])
        return text

    def pdfs(self):
        """The PDF files made, in the order of their jobs (the back-end names them job_N-...)."""
        return sorted(os.listdir(self.pdf), key=lambda name: int(name.split("-")[0].split("_")[1]))

    def wait_for_pdfs(self, count, timeout=60):
        """The PDF files once there are count, the last one whole and its job finished
        (the back-end writes the file, then finishes the job)."""
        deadline = time.time() + timeout
        while len(self.pdfs()) < count or not self.whole(self.pdfs()[-1]) or self.jobs("not-completed"):
            if time.time() > deadline:
                raise AssertionError("%d PDF files, not %d finished; jobs:\n%s\n%s" % (
                    len(self.pdfs()), count, self.run("lpstat", "-W", "all", "-o", QUEUE), self.logs()))
            time.sleep(0.2)
        return self.pdfs()

    def whole(self, pdf):
        """The PDF file ends with its end-of-file marker."""
        with open(os.path.join(self.pdf, pdf), "rb") as f:
            return f.read().rstrip().endswith(b"%%EOF")

    def text_of(self, pdf):
        """The PDF's lines, each with its runs of blanks made one."""
        out = subprocess.run(["pdftotext", "-layout", os.path.join(self.pdf, pdf), "-"],
                             capture_output=True, text=True, check=True).stdout
        return [words(line) for line in out.splitlines() if line.strip()]

    def jobs(self, which):
        return [line for line in self.run("lpstat", "-W", which, "-o", QUEUE).splitlines() if line.strip()]


class CupsPrinting(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cups = PrivateCups()
        cls.addClassCleanup(cls.cups.stop)
        cls.cups.start()

    def setUp(self):
        self.cups.run("cupsaccept", QUEUE)
        self.cups.run("cupsenable", QUEUE)
        self.drive = Drive(libraries=())
        self.addCleanup(self.drive.remove)
        for name in ("A.QLB", "B.QLB"):
            self.drive.make_library(name, code=["X"])

    def start(self):
        """tarsen on drive C: of the test, printing through lp, at its main menu."""
        term = Terminal([program("tarsen")], cwd=self.drive.work, env={"TARSEN_DRIVES": "C=" + self.drive.root})
        term.env.update({k: self.cups.env[k] for k in ("CUPS_SERVER", "CUPS_SERVERROOT", "HOME")})
        for private in ("PRINTER", "LPDEST", "TARSEN_PRINTER"):
            term.env.pop(private, None)
        term.__enter__()
        self.addCleanup(term.__exit__)
        term.to_main_menu()
        return term

    def print_directory(self, term):
        term.send("2")
        term.wait_for("Output Destination")
        term.send("p")
        term.wait_for("Please enter the path")
        term.send_line("C:\\LIBS")
        term.wait_for(CLOSING_PROMPT.strip())
        self.assertNotIn(ERROR_REPORT, term.screen())
        term.send("q")  # to the main screen, which hands the job on

    def assert_directory_listing(self, lines, names="A QLB B QLB"):
        self.assertEqual(lines, [words(FILE_HEADING + "C:\\LIBS"), words(RULE_LINE), names])

    def test_the_directory_listing_and_the_library_listing_print_through_lp_into_pdfs(self):
        self.drive.make_library("GRAPHICS.QLB", code=["DRAWBOX", "__chkstk", "ReadKeys"], data=["SCORES"])
        before = len(self.cups.pdfs())
        term = self.start()
        self.print_directory(term)
        term.wait_for("Main Menu", 20)
        self.assertNotIn(ERROR_REPORT, term.screen())
        pdfs = self.cups.wait_for_pdfs(before + 1)
        self.assert_directory_listing(self.cups.text_of(pdfs[-1]), "A QLB B QLB GRAPHICS QLB")

        term.send("3")
        term.wait_for("Output Destination")
        term.send("p")
        term.wait_for("Enter Path to Quick Library:")
        term.send_line("C:\\LIBS")
        term.wait_for("Enter name of Quick Library to display:")
        term.send_line("graphics")
        term.wait_for("Main Menu", 20)
        self.assertNotIn(ERROR_REPORT, term.screen())
        pdfs = self.cups.wait_for_pdfs(before + 2)
        self.assertEqual(self.cups.text_of(pdfs[-1]),
                         ["Code Symbols:", "DRAWBOX", "ReadKeys", "Data Symbols:", "SCORES"])
        self.assertEqual(sign_off(term, 20), 0)
        self.assertEqual(len(self.cups.pdfs()), before + 2)

    def test_a_queue_that_rejects_jobs_is_a_printer_error_reported_and_retried_until_it_accepts(self):
        pdfs_before, jobs_before = len(self.cups.pdfs()), len(self.cups.jobs("all"))
        self.cups.run("cupsreject", QUEUE)
        term = self.start()
        self.print_directory(term)
        for report in (1, 2, 3):
            term.wait_until(lambda: term.screen().count(ERROR_REPORT) == report, 20, "error report %d" % report)
            screen = term.screen()
            self.assertTrue("(24) Device Timeout" in screen or "(25) Device Fault" in screen, screen)
            self.assertNotIn("Main Menu", screen)
            if report < 3:
                term.send(" ")  # the retry, while the queue still rejects jobs
        time.sleep(1)
        self.assertEqual(len(self.cups.pdfs()), pdfs_before)
        self.assertEqual(len(self.cups.jobs("all")), jobs_before)

        self.cups.run("cupsaccept", QUEUE)
        term.send(" ")
        term.wait_for("Main Menu", 20)
        pdfs = self.cups.wait_for_pdfs(pdfs_before + 1)
        self.assertIn(words(FILE_HEADING + "C:\\LIBS"), self.cups.text_of(pdfs[-1]))
        self.assertEqual(sign_off(term, 20), 0)
        # lp's own words come after the end, once, however often it said them.
        said = [line for line in term.tmux("capture-pane", "-p", "-J").stdout.splitlines()
                if line.startswith('tarsen: the printer command "lp" said: ')]
        self.assertEqual(len(said), 1, said)
        self.assertIn("not accepting jobs", said[0])
        time.sleep(1)
        self.assertEqual(len(self.cups.pdfs()), pdfs_before + 1)
        self.assertEqual(len(self.cups.jobs("all")), jobs_before + 1)

    def test_a_stopped_queue_holds_the_job_and_prints_it_once_when_started_again(self):
        before, jobs_before = len(self.cups.pdfs()), len(self.cups.jobs("all"))
        self.cups.run("cupsdisable", QUEUE)
        term = self.start()
        self.print_directory(term)
        term.wait_for("Main Menu", 20)
        self.assertNotIn(ERROR_REPORT, term.screen())
        deadline = time.time() + 10
        while not self.cups.jobs("not-completed") and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(len(self.cups.jobs("not-completed")), 1)
        time.sleep(2)
        self.assertEqual(len(self.cups.pdfs()), before)

        self.cups.run("cupsenable", QUEUE)
        pdfs = self.cups.wait_for_pdfs(before + 1)
        self.assert_directory_listing(self.cups.text_of(pdfs[-1]))
        self.assertEqual(sign_off(term, 20), 0)
        time.sleep(2)
        self.assertEqual(len(self.cups.pdfs()), before + 1)
        self.assertEqual(len(self.cups.jobs("all")), jobs_before + 1)


if __name__ == "__main__":
    reason = missing_cups()
    if reason:
        print("skipped: " + reason)
        sys.exit(77)
    unittest.main()
