"""The Windows executable as a user runs it: copied alone into a folder of
any name, keeping its files beside it, saving into folders of any name.

Runs only against the Windows executable (under Wine). Its other
behaviours are proved by the integration tests' run under Wine: the
second copy that ends non-zero and /shutdown's status 0 in
test_lifecycle.py, the TLS refusals of an untrusted CA and of a
certificate for another host name before any login in the failure table
of test_smtp_route.py.
"""

import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "protect"))

import pdf_fixtures  # noqa: E402
from pdf_fixtures import qpdf, qpdf_ok  # noqa: E402
from program import WINDOWS, Program  # noqa: E402

FOLDER = "Programmi è 東京"
PASSWORD = "Segreta è 東京"
SAVED = {"status": "success", "message": "Impostazioni salvate con successo."}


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



if __name__ == "__main__":
    unittest.main()
