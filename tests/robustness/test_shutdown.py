"""POST /shutdown while several large PDFs are being saved into one folder:
the program ends with status 0 only after the writes under way, and leaves
in the folder no temporary file and no part of a file. Every file there is
a whole protected PDF that opens with its password, the one seen being
written when /shutdown came among them."""

import json
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "protect"))
sys.path.insert(0, os.path.dirname(__file__))

import pdf_fixtures  # noqa: E402
from program import WINDOWS, Program  # noqa: E402
from whole_files import pdf_problem  # noqa: E402

SAVERS = 4
PASSWORD = "chiusura-è"
PAGES = 12
TEMPORARY = re.compile(r"^\.proteggipdf-[0-9a-f]{16}\.tmp$")
SAVED = re.compile(r"^documento-\d+-\d+_protetto\.pdf$")


def file_being_written(pid, folder):
    """The inode of a file that the program is writing inside `folder`, or
    None. On Windows the temporary file stands in the folder under its own
    name; on Linux it has no name, and only the program's descriptors show
    it. A file keeps its inode when it takes its final name."""
    for name in os.listdir(folder):
        if TEMPORARY.match(name):
            try:
                return os.stat(os.path.join(folder, name)).st_ino
            except OSError:
                continue  # renamed meanwhile
    if WINDOWS:
        return None
    fds = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, fd)).startswith(folder + os.sep):
                    return os.stat(os.path.join(fds, fd)).st_ino
            except OSError:
                continue
    except OSError:
        pass  # the program has ended
    return None


class ShutdownDuringSavesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="robust-shutdown-")
        self.addCleanup(shutil.rmtree, self.work, True)
        path = pdf_fixtures.write_pdf(os.path.join(self.work, "grande.pdf"), pages=PAGES,
                                      image_bytes=6_000_000)
        with open(path, "rb") as f:
            self.upload = f.read()

    def saves(self, program, dest, n, answered, stop):
        """Saves under names of their own, one after the other until the
        program ends, so that a write is sure to come while the test watches
        for one. Records the names of those answered."""
        k = 0
        while not stop.is_set():
            k += 1
            try:
                status, _, _ = program.post_form(
                    "/encrypt", [("password", PASSWORD), ("save_local", "true"),
                                 ("dest_folder", dest)],
                    [("pdf_file", "documento-%d-%d.pdf" % (n, k), self.upload)])
            except OSError:
                return  # the program ended before it answered
            answered.append((status, "documento-%d-%d_protetto.pdf" % (n, k)))

    def test_shutdown_waits_for_the_writes_under_way_and_leaves_no_part(self):
        for round_ in range(3):
            with self.subTest(round=round_):
                dest = os.path.join(self.work, "cartella-%d" % round_)
                os.makedirs(dest)
                answered, stop = [], threading.Event()
                with Program() as program:
                    savers = [threading.Thread(target=self.saves,
                                               args=(program, dest, n, answered, stop))
                              for n in range(SAVERS)]
                    for t in savers:
                        t.start()
                    deadline = time.monotonic() + 120
                    while True:
                        writing = file_being_written(program.proc.pid, dest)
                        if writing is not None:
                            break
                        self.assertLess(time.monotonic(), deadline, "no save began")
                        self.assertIsNone(program.proc.poll(), program.stderr())
                        time.sleep(0.005)
                    status, _, body = program.request("POST", "/shutdown", b"")
                    self.assertEqual((status, json.loads(body)), (200, {"status": "success"}))
                    self.assertEqual(program.proc.wait(timeout=120), 0)
                    stop.set()
                    for t in savers:
                        t.join()
                names = os.listdir(dest)
                self.assertEqual([n for n in names if not SAVED.match(n)], [],
                                 "left in the folder")
                for name in names:
                    self.assertIsNone(pdf_problem(os.path.join(dest, name), PASSWORD, {PAGES}),
                                      name)
                # The write under way when /shutdown came was finished.
                self.assertIn(writing, [os.stat(os.path.join(dest, n)).st_ino for n in names])
                for status, name in answered:
                    self.assertEqual(status, 200, name)
                    self.assertIn(name, names)


if __name__ == "__main__":
    unittest.main()
