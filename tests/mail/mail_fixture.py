"""Shared set-up of the mail tests: one set of test certificates, the program
started with SSL_CERT_FILE pointing at the test CA, and settings written
straight into its settings.json (a password that is no token is used as it
stands)."""

import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "protect"))

import pdf_fixtures  # noqa: E402
from certificates import Certificates  # noqa: E402
from mail_server import PASSWORD, USER  # noqa: E402
from program import Program  # noqa: E402

_certificates = None


def certificates():
    global _certificates
    if _certificates is None:
        _certificates = Certificates()
    return _certificates


def account(port, server="localhost", **changes):
    """A settings record for the test server's account, with `changes`."""
    record = {
        "smtp_server": server,
        "smtp_port": port,
        "smtp_user": USER,
        "smtp_pass": PASSWORD,
        "cc_email": "",
        "email_subject": "File PDF Protetto",
        "email_body": "In allegato il file PDF protetto da password, come richiesto.",
        "send_password_email": True,
        "password_subject": "Password di sblocco PDF",
        "password_body": "La password per sbloccare il PDF ricevuto \u00e8: {password}",
    }
    record.update(changes)
    return record


class ProgramCase(unittest.TestCase):
    """One program for the whole class; each test writes its own settings."""

    @classmethod
    def setUpClass(cls):
        cls.certs = certificates()
        cls.program = Program(env={"SSL_CERT_FILE": cls.certs.ca})
        cls.program.__enter__()
        cls.fixtures = tempfile.mkdtemp(prefix="mail-pdf-")
        cls.pdf_path = os.path.join(cls.fixtures, "contratto.pdf")
        pdf_fixtures.write_pdf(cls.pdf_path, pages=2)
        with open(cls.pdf_path, "rb") as f:
            cls.pdf = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.program.__exit__(None, None, None)
        shutil.rmtree(cls.fixtures, ignore_errors=True)

    def setUp(self):
        self.log_start = len(self.program.log())
        for name in ("settings.json", "secret.key"):
            try:
                os.remove(self.program.path(name))
            except FileNotFoundError:
                pass

    def write_settings(self, record):
        with open(self.program.path("settings.json"), "w") as f:
            json.dump(record, f)

    def stored_settings(self):
        with open(self.program.path("settings.json")) as f:
            return json.load(f)

    def new_log(self):
        """What the program logged since the test began."""
        return self.program.log()[self.log_start:]
