"""POST /check_password against the running program, over real HTTP: the
verdict on each kind of password is the one POST /encrypt gives for it, as a
status reply; a body that is no JSON object with a string password is
refused, and so is a request from another site. The password appears in no
log."""

import json
import os
import shutil
import tempfile
import unittest

import pdf_fixtures
from json_route_checks import JSON, JsonRouteChecks
from program import Program, header

# (case, password, the status, a text the message must hold)
VERDICTS = [
    ("plain ASCII", "Segreta-2024!", "success", ""),
    ("an accent and CJK", "perché 秘密", "success", ""),
    ("empty", "", "error", "La password è obbligatoria."),
    ("an emoji", "ciao🙂", "error", "«🙂» (U+1F642)"),
    ("the rupee sign", "₹100", "error", "«₹» (U+20B9)"),
    ("128 bytes", "a" * 128, "error", "La password è troppo lunga (128 byte)"),
    ("a no-break space", "una\u00a0frase", "error", "U+00A0 (spazio unificatore)"),
    ("NUL inside", "ab\0cd", "error", "U+0000 (carattere nullo)"),
]


# (case, body bytes, headers, the HTTP status)
REFUSED_BODIES = [
    ("not JSON", b"password=segreta", JSON, 400),
    ("JSON cut short", b'{"password": "segr', JSON, 400),
    ("an array", b'["segreta"]', JSON, 400),
    ("no password member", b'{"pass": "segreta"}', JSON, 400),
    ("a number as password", b'{"password": 1234}', JSON, 400),
    ("null as password", b'{"password": null}', JSON, 400),
    ("not UTF-8", b'{"password": "perch\xe9"}', JSON, 400),
    ("a form's content type", b'{"password": "segreta"}',
     {"Content-Type": "application/x-www-form-urlencoded"}, 415),
]

GOOD_BODY = json.dumps({"password": "Segreta-2024!"}).encode()



class PasswordCheckTest(JsonRouteChecks, unittest.TestCase):
    PATH = "/check_password"
    GOOD_BODY = GOOD_BODY
    REFUSED_BODIES = REFUSED_BODIES

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="password-check-")
        path = pdf_fixtures.write_pdf(os.path.join(cls.work, "contratto.pdf"), pages=1)
        with open(path, "rb") as f:
            cls.upload = f.read()
        cls.program = Program().start()

    @classmethod
    def tearDownClass(cls):
        cls.program.__exit__(None, None, None)
        shutil.rmtree(cls.work, ignore_errors=True)

    def encrypt_refusal(self, password):
        """What POST /encrypt says about `password`: None when it protects."""
        status, _, body = self.program.post_form(
            "/encrypt", fields=[("password", password.encode())],
            files=[("pdf_file", "contratto.pdf", self.upload)])
        self.assertEqual(status, 200, body[:300])
        return None if body.startswith(b"%PDF-") else json.loads(body)["message"]

    def test_the_verdict_is_that_of_the_protect_request(self):
        for case, password, verdict, text in VERDICTS:
            with self.subTest(case):
                status, headers, body = self.program.post_json(
                    "/check_password", {"password": password})
                self.assertEqual(status, 200, body[:300])
                self.assertEqual(header(headers, "Content-Type"), ["application/json"])
                reply = json.loads(body)
                self.assertEqual(list(reply), ["status", "message"])
                self.assertEqual(reply["status"], verdict)
                self.assertIn(text, reply["message"])
                expected = reply["message"] if verdict == "error" else None
                self.assertEqual(self.encrypt_refusal(password), expected)
        log = self.program.log()
        for _, password, _, _ in VERDICTS:
            if len(password) > 3:
                self.assertNotIn(password, log)


if __name__ == "__main__":
    unittest.main()
