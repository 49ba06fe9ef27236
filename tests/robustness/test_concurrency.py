"""Many requests at once against the program: protect requests of mixed
sizes and outcomes, settings saves and page loads, all interleaved.

Every protect reply must be either a PDF that opens with its own password
and with no other, or the status reply its form calls for; settings.json
must be a whole record after every save, and no page load after the first
save may render the defaults that a partial file would give."""

import html
import json
import os
import random
import re
import shutil
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "protect"))
sys.path.insert(0, os.path.dirname(__file__))

import pdf_fixtures  # noqa: E402
from program import Program, header  # noqa: E402
from whole_files import opens_with, pdf_problem, read_key, read_settings, unseal  # noqa: E402

PROTECTS = 100
SAVES = 50
PAGE_LOADS = 200
WORKERS = 48

SERVER_VALUE = re.compile(r'id="smtp_server" value="([^"]*)"')


def make_uploads(folder):
    """(file name, bytes, page count) of PDFs from one page of text to
    several pages carrying a few megabytes of images."""
    shapes = [("piccolo.pdf", 1, 0), ("medio.pdf", 12, 0), ("immagini.pdf", 4, 400_000),
              ("grande.pdf", 3, 3_000_000)]
    uploads = []
    for name, pages, image_bytes in shapes:
        path = os.path.join(folder, name)
        pdf_fixtures.write_pdf(path, pages=pages, image_bytes=image_bytes)
        with open(path, "rb") as f:
            uploads.append((name, f.read(), pages))
    return uploads


class ConcurrencyTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="robust-concurrency-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.uploads = make_uploads(self.work)
        self.saves_done = 0

    def protect_cases(self):
        """One form per protect request: most valid, some not PDF, some
        without a password, some saved into a folder under a name of their own."""
        rng = random.Random(8)
        cases = []
        for n in range(PROTECTS):
            name, data, pages = self.uploads[n % len(self.uploads)]
            case = {"n": n, "password": "pw-%03d-%s" % (n, "è" * (n % 3)), "data": data,
                    "name": "%03d-%s" % (n, name), "pages": pages, "kind": "pdf",
                    "save": n % 5 == 0}
            if n % 10 == 3:
                case.update(kind="not_pdf", data=bytes(rng.randrange(256) for _ in range(5000)))
            elif n % 10 == 7:
                case.update(kind="no_password", password="")
            cases.append(case)
        return cases

    def protect(self, program, case):
        fields = [("password", case["password"])]
        if case["save"]:
            fields += [("save_local", "true"), ("dest_folder", self.dest)]
        status, headers, body = program.post_form(
            "/encrypt", fields, [("pdf_file", case["name"], case["data"])])
        return ("protect", case, status, headers, body)

    def save(self, program, n):
        status, _, body = program.post_json(
            "/save_settings", {"smtp_server": "server-%d" % n, "smtp_pass": "segreta-%d" % n,
                               "email_body": "corpo " + "x" * (n * 97)})
        # Read while other saves may be under way: the file must be whole.
        record = read_settings(program.path("settings.json"))
        self.saves_done += 1
        return ("save", n, status, record, body)

    def page(self, program, _):
        first_save_seen = self.saves_done > 0
        status, _, body = program.get("/")
        return ("page", first_save_seen, status, body)

    def check_protect(self, case, status, headers, body, checked):
        n = case["n"]
        if case["kind"] == "not_pdf":
            self.assertEqual(status, 500, n)
            self.assertEqual(json.loads(body)["status"], "error", n)
        elif case["kind"] == "no_password":
            self.assertEqual(status, 200, n)
            self.assertEqual(json.loads(body), {"status": "error",
                                                "message": "La password è obbligatoria."}, n)
        else:
            self.assertEqual(status, 200, (n, body[:200]))
            self.assertEqual(header(headers, "Content-Type"), ["application/pdf"], n)
            path = os.path.join(self.work, "download-%03d.pdf" % n)
            with open(path, "wb") as f:
                f.write(body)
            self.assertIsNone(pdf_problem(path, case["password"], {case["pages"]}), n)
            other = checked[-1]["password"] if checked else "nessuna"
            self.assertFalse(opens_with(path, other), n)
            if case["save"]:
                saved = os.path.join(self.dest, case["name"][:-4] + "_protetto.pdf")
                with open(saved, "rb") as f:
                    self.assertEqual(f.read(), body, n)
            checked.append(case)

    def check_page(self, first_save_seen, status, body):
        self.assertEqual(status, 200)
        server = html.unescape(SERVER_VALUE.search(body.decode()).group(1))
        if first_save_seen:
            self.assertRegex(server, r"^server-\d+$")

    def test_protects_saves_and_page_loads_interleaved(self):
        self.dest = os.path.join(self.work, "salvati")
        os.makedirs(self.dest)
        with Program() as program:
            jobs = [(self.protect, c) for c in self.protect_cases()]
            jobs += [(self.save, n) for n in range(SAVES)]
            jobs += [(self.page, n) for n in range(PAGE_LOADS)]
            random.Random(5001).shuffle(jobs)
            with ThreadPoolExecutor(WORKERS) as pool:
                results = list(pool.map(lambda job: job[0](program, job[1]), jobs))

            checked = []
            for result in results:
                if result[0] == "protect":
                    self.check_protect(*result[1:], checked)
                elif result[0] == "save":
                    _, n, status, record, body = result
                    self.assertEqual(status, 200, n)
                    self.assertEqual(json.loads(body)["status"], "success", n)
                    self.assertRegex(record["smtp_server"], r"^server-\d+$")
                    self.assertNotIn("segreta", record["smtp_pass"])
                else:
                    self.check_page(*result[1:])
            # The last writer decided the whole file: its password unseals
            # under the one key, and the page shows its server.
            final = read_settings(program.path("settings.json"))
            key = read_key(program.path("secret.key"))
            self.assertEqual(unseal(key, final["smtp_pass"]),
                             final["smtp_server"].replace("server-", "segreta-"))
            status, _, body = program.get("/")
            self.assertIn('value="%s"' % final["smtp_server"], body.decode())


if __name__ == "__main__":
    unittest.main()
