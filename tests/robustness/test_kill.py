"""SIGKILL at random moments while settings saves and local saves of
protected PDFs stream in, 20 times over: afterwards settings.json,
secret.key and the saved PDF are each whole, holding old or new content,
never a part of either. And SIGKILL while a large PDF is being written into
the user's folder: nothing of it is left there."""

import os
import random
import shutil
import signal
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "protect"))
sys.path.insert(0, os.path.dirname(__file__))

import pdf_fixtures  # noqa: E402
from program import Program, not_on_windows  # noqa: E402
from whole_files import pdf_problem, read_key, read_settings, unseal  # noqa: E402

KILLS = 20
PASSWORD = "chiave-ò"
SAVED_NAME = "documento_protetto.pdf"
# Two uploads that differ in page count, so old and new content tell apart.
SHAPES = {2: 0, 5: 1_500_000}


class Stream:
    """Saves and local saves sent one after another from a few threads
    until the program dies; records every value that was sent."""

    def __init__(self, program, dest, uploads):
        self.program, self.dest, self.uploads = program, dest, uploads
        self.sent = set()  # smtp_server values sent in a save
        self.stop = threading.Event()

    def saves(self, seed):
        rng = random.Random(seed)
        while not self.stop.is_set():
            n = rng.randrange(10**9)
            self.sent.add("server-%d" % n)
            body = {"smtp_server": "server-%d" % n, "smtp_pass": "segreta-%d" % n,
                    "email_body": "x" * rng.randrange(200_000)}
            try:
                self.program.post_json("/save_settings", body)
            except OSError:
                return

    def local_saves(self, seed):
        rng = random.Random(seed)
        while not self.stop.is_set():
            pages = rng.choice(list(self.uploads))
            try:
                self.program.post_form(
                    "/encrypt", [("password", PASSWORD), ("save_local", "true"),
                                 ("dest_folder", self.dest)],
                    [("pdf_file", "documento.pdf", self.uploads[pages])])
            except OSError:
                return

    def run_until_killed(self, delay):
        threads = [threading.Thread(target=self.saves, args=(i,)) for i in range(2)]
        threads += [threading.Thread(target=self.local_saves, args=(i,)) for i in range(2)]
        for t in threads:
            t.start()
        time.sleep(delay)
        self.program.proc.send_signal(signal.SIGKILL)
        self.program.proc.wait()
        self.stop.set()
        for t in threads:
            t.join()


@not_on_windows("after SIGKILL of a Windows program, Wine 8's server may spin and hold its sockets")
class KillTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="robust-kill-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.uploads = {}
        for pages, image_bytes in SHAPES.items():
            path = os.path.join(self.work, "in-%d.pdf" % pages)
            pdf_fixtures.write_pdf(path, pages=pages, image_bytes=image_bytes)
            with open(path, "rb") as f:
                self.uploads[pages] = f.read()

    def check_settings(self, program, sent_before):
        """settings.json and secret.key whole and agreeing with each other."""
        settings = program.path("settings.json")
        key_path = program.path("secret.key")
        key = read_key(key_path) if os.path.exists(key_path) else None
        if not os.path.exists(settings):
            return
        record = read_settings(settings)
        self.assertIn(record["smtp_server"], sent_before)
        self.assertIsNotNone(key, "settings.json holds a token but secret.key is gone")
        self.assertEqual(unseal(key, record["smtp_pass"]),
                         record["smtp_server"].replace("server-", "segreta-"))

    def check_saved_pdf(self, dest):
        path = os.path.join(dest, SAVED_NAME)
        if os.path.exists(path):
            self.assertIsNone(pdf_problem(path, PASSWORD, set(self.uploads)))
        # A kill may leave a temporary file behind, never under the final name.
        for name in os.listdir(dest):
            self.assertTrue(name == SAVED_NAME or not name.endswith("_protetto.pdf"), name)

    def test_kill_in_the_middle_of_a_large_save_leaves_nothing_behind(self):
        big = pdf_fixtures.write_pdf(os.path.join(self.work, "grande.pdf"), pages=12,
                                     image_bytes=6_000_000)
        with open(big, "rb") as f:
            upload = f.read()
        for round_ in range(3):
            with self.subTest(round=round_):
                dest = os.path.join(self.work, "cartella-%d" % round_)
                os.makedirs(dest)
                with Program() as program:
                    stream = Stream(program, dest, {12: upload})
                    saving = threading.Thread(target=stream.local_saves, args=(round_,))
                    saving.start()
                    writing = self.wait_for_file_open_in(program.proc.pid, dest)
                    program.proc.send_signal(signal.SIGKILL)
                    program.proc.wait()
                    stream.stop.set()
                    saving.join()
                self.assertIsNotNone(writing, "the save never began")
                # The kill came while the file was written: it was not there
                # yet, and nothing else may be.
                self.assertEqual(set(os.listdir(dest)) - {SAVED_NAME}, set(), writing)

    @staticmethod
    def wait_for_file_open_in(pid, folder, timeout=120):
        """What the program's first descriptor open in `folder` names, once
        there is one (an unnamed file shows as "#<inode> (deleted)")."""
        fds = "/proc/%d/fd" % pid
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                for fd in os.listdir(fds):
                    try:
                        target = os.readlink(os.path.join(fds, fd))
                    except OSError:
                        continue
                    if target.startswith(folder + os.sep):
                        return target
            except OSError:
                return None  # the program has ended
        return None

    def test_kill_during_saves(self):
        rng = random.Random(int(os.environ.get("KILL_SEED", "20")))
        dest = os.path.join(self.work, "salvati")
        os.makedirs(dest)
        sent = set()
        with Program(start=False) as program:
            for round_ in range(KILLS):
                if round_ % 5 == 0:
                    # Now and then from nothing, so the kill can also meet
                    # the key file's creation and the first save.
                    for name in ("settings.json", "secret.key"):
                        if os.path.exists(program.path(name)):
                            os.remove(program.path(name))
                program.start()
                stream = Stream(program, dest, self.uploads)
                stream.run_until_killed(rng.uniform(0.05, 1.5))
                sent |= stream.sent
                with self.subTest(round=round_):
                    self.check_settings(program, sent)
                    self.check_saved_pdf(dest)
                program.stop()


if __name__ == "__main__":
    unittest.main()
