"""The Windows executable as a user runs it: copied alone into a folder of
any name, keeping its files beside it, the only copy that serves.

Runs only against the Windows executable (under Wine). The TLS refusals of
an untrusted CA and of a certificate for another host name, before any
login, are rows of the mail tests' failure table, which run under Wine too.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "protect"))

import pdf_fixtures  # noqa: E402
from pdf_fixtures import qpdf, qpdf_ok  # noqa: E402
from program import WINDOWS, Program  # noqa: E402

FOLDER = "Programmi è 東京"
PASSWORD = "Segreta è 東京"
SAVED = {"status": "success", "message": "Impostazioni salvate con successo."}


def wait_for(predicate, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline and not predicate():
        time.sleep(0.05)
    return predicate()


@unittest.skipUnless(WINDOWS, "the Windows executable is not configured")
class WindowsExecutableTest(unittest.TestCase):
    def test_a_copy_alone_in_a_folder_of_any_name_serves_and_keeps_its_settings(self):
        with Program(folder=FOLDER) as program:
            self.assertEqual(sorted(os.listdir(program.base_dir)),
                             [os.path.basename(program.exe)])
            status, _, page = program.get("/")
            self.assertEqual(status, 200)
            self.assertIn(b"smtp_server", page)
            self.assertEqual(program.get("/static/css/style.css")[0], 200)

            status, _, reply = program.post_json(
                "/save_settings", {"smtp_server": "smtp.città.it", "smtp_pass": "segreto"})
            self.assertEqual((status, json.loads(reply)), (200, SAVED))
            with open(program.path("settings.json"), "rb") as f:
                data = f.read()
            self.assertIn(b"\r\n", data)
            self.assertNotIn(b"\n", data.replace(b"\r\n", b""))
            self.assertEqual(json.loads(data)["smtp_server"], "smtp.città.it")
            self.assertTrue(os.path.exists(program.path("secret.key")))

            # Read back by a new start: the page shows the stored record.
            self.assertEqual(program.request("POST", "/shutdown", b"")[0], 200)
            self.assertEqual(program.proc.wait(timeout=30), 0)
            program.stderr_file.close()
            program.start()
            page = program.get("/")[2].decode()
            self.assertIn('value="smtp.città.it"', page)
            self.assertIn('value="segreto"', page)

    def test_a_destination_folder_of_any_name_receives_the_protected_file(self):
        work = tempfile.mkdtemp(prefix="wine-dest-")
        self.addCleanup(shutil.rmtree, work, True)
        dest = os.path.join(work, "Contratti è 東京")
        os.mkdir(dest)
        source = pdf_fixtures.write_pdf(os.path.join(work, "contratto.pdf"), pages=2)
        with open(source, "rb") as f:
            upload = f.read()
        with Program() as program:
            status, _, body = program.post_form(
                "/encrypt", [("password", PASSWORD), ("save_local", "true"),
                             ("dest_folder", dest)],
                [("pdf_file", "contratto.pdf", upload)])
        self.assertEqual(status, 200, body[:300])
        self.assertEqual(os.listdir(dest), ["contratto_protetto.pdf"])
        saved = os.path.join(dest, "contratto_protetto.pdf")
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), body)
        self.assertEqual(qpdf("--requires-password", saved)[0], 0)
        qpdf_ok("--check", "--password=" + PASSWORD, saved)

    def test_a_second_copy_ends_nonzero_and_the_first_goes_on(self):
        with Program() as first, Program(start=False) as second:
            wait_for(first.browser_calls)
            second.stderr_file = open(second.stderr_path, "wb")
            second.proc = subprocess.Popen(second.command(), cwd=second.cwd, env=second.env(),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=second.stderr_file)
            self.assertNotEqual(second.proc.wait(timeout=30), 0)
            self.assertTrue(second.stderr().strip())
            self.assertTrue(wait_for(lambda: len(second.browser_calls()) == 1, 5),
                            second.browser_calls())
            self.assertEqual(first.get("/")[0], 200)
            self.assertEqual(first.request("POST", "/shutdown", b"")[0], 200)
            self.assertEqual(first.proc.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
