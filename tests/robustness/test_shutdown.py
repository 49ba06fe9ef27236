"""POST /shutdown while several large PDFs are being saved into one folder:
the program ends with status 0 only after the writes under way, and leaves
in the folder no temporary file and no part of a file. Each saved name is
either absent or a whole protected PDF that opens with its password."""

import json
import os
import re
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

SAVES = 4
PASSWORD = "chiusura-è"
PAGES = 12
TEMPORARY = re.compile(r"^\.proteggipdf-[0-9a-f]{16}\.tmp$")


def writing_into(pid, folder):
    """Whether the program has a file open inside `folder`: on Linux its
    temporary file has no name, so only its descriptors show it; on Windows
    the temporary file stands in the folder under its own name."""
    if any(TEMPORARY.match(name) for name in os.listdir(folder)):
        return True
    if WINDOWS:
        return False
    fds = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, fd)).startswith(folder + os.sep):
                    return True
            except OSError:
                continue
    except OSError:
        pass  # the program has ended
    return False


class ShutdownDuringSavesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="robust-shutdown-")
        path = pdf_fixtures.write_pdf(os.path.join(self.work, "grande.pdf"), pages=PAGES,
                                      image_bytes=6_000_000)
        with open(path, "rb") as f:
            self.upload = f.read()

    def saves(self, program, dest, n, replies, stop):
        """Saves of one name, one after the other until the program ends, so
        that a write is sure to come while the test watches for one."""
        while not stop.is_set():
            try:
                status, _, _ = program.post_form(
                    "/encrypt", [("password", PASSWORD), ("save_local", "true"),
                                 ("dest_folder", dest)],
                    [("pdf_file", "documento-%d.pdf" % n, self.upload)])
            except OSError:
                return  # the program ended before it answered
            replies.setdefault(n, []).append(status)

    def test_shutdown_waits_for_the_writes_under_way_and_leaves_no_part(self):
        for round_ in range(3):
            with self.subTest(round=round_):
                dest = os.path.join(self.work, "cartella-%d" % round_)
                os.makedirs(dest)
                names = ["documento-%d_protetto.pdf" % n for n in range(SAVES)]
                replies, stop = {}, threading.Event()
                with Program() as program:
                    savers = [threading.Thread(target=self.saves,
                                               args=(program, dest, n, replies, stop))
                              for n in range(SAVES)]
                    for t in savers:
                        t.start()
                    deadline = time.monotonic() + 120
                    while not writing_into(program.proc.pid, dest):
                        self.assertLess(time.monotonic(), deadline, "no save began")
                        self.assertIsNone(program.proc.poll(), program.stderr())
                        time.sleep(0.005)
                    status, _, body = program.request("POST", "/shutdown", b"")
                    self.assertEqual((status, json.loads(body)), (200, {"status": "success"}))
                    self.assertEqual(program.proc.wait(timeout=120), 0)
                    stop.set()
                    for t in savers:
                        t.join()
                left = sorted(set(os.listdir(dest)) - set(names))
                self.assertEqual(left, [], "left in the folder")
                saved = [name for name in names if os.path.exists(os.path.join(dest, name))]
                # The write seen under way when /shutdown came was finished.
                self.assertNotEqual(saved, [], replies)
                for name in saved:
                    self.assertIsNone(pdf_problem(os.path.join(dest, name), PASSWORD, {PAGES}),
                                      name)
                # A name whose save was answered is in the folder.
                for n, statuses in replies.items():
                    self.assertEqual(set(statuses), {200}, n)
                    self.assertIn(names[n], saved)


if __name__ == "__main__":
    unittest.main()
