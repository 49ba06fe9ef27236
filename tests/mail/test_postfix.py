"""The mail step and the connection test against a real mail server: Postfix
with Dovecot for the login (tests/mail/postfix_server.py), in the test's own
network namespace. One table of cases: what the page is told, and what
arrived in the mailboxes.

Postfix starts as root, so the test runs as root in a network namespace of
its own (tests/support/root_network.sh)."""

import email.header
import json
import os
import re
import shutil
import sys
import unittest

from mail_fixture import ProgramCase, account
import pdf_fixtures
from postfix_server import (DOMAIN, NO_SIZE_PORT, PASSWORD, SIZE_LIMIT, STARTTLS_PORT,
                            TLS_PORT, USER, PostfixServer, parse)
from program import header

PDF_PASSWORD = "Apri-è-0123"
SUBJECT = "Documento è pronto"
FILENAME = "fattura è.pdf"
ATTACHMENT = "fattura è_protetto.pdf"
CC = "Ufficio <copia@%s>" % DOMAIN
BOTH = "Mario Rossi <mario@%s>, anna@%s" % (DOMAIN, DOMAIN)
UNKNOWN = "nessuno@" + DOMAIN
MESSAGE_ID = re.compile(r"^<[0-9a-f]{32}@%s>$" % re.escape(DOMAIN))

# name, settings changes, recipient, upload ("small" or "large"),
# what the page is told: HTTP status, then for a download the mail headers,
# for a failure (step, reason, text in the message),
# what arrived: messages per mailbox.
CASES = [
    ("success over STARTTLS", {}, BOTH, "small",
     (200, {"X-Mail-Size-Limit": str(SIZE_LIMIT)}), {"mario": 2, "anna": 2, "copia": 1}),
    ("success over TLS on 465", {"smtp_port": TLS_PORT}, BOTH, "small",
     (200, {"X-Mail-Size-Limit": str(SIZE_LIMIT)}), {"mario": 2, "anna": 2, "copia": 1}),
    ("wrong login", {"smtp_pass": "sbagliata"}, BOTH, "small",
     (500, ("mail", None, "535 5.7.8")), {}),
    ("too large for the announced limit", {}, BOTH, "large",
     (500, ("mail", "message_too_large", "(1,0 MB)")), {}),
    ("too large, limit not announced", {"smtp_port": NO_SIZE_PORT}, BOTH, "large",
     (500, ("mail", "message_too_large", "552 5.3.4")), {}),
    ("unknown recipient", {"cc_email": ""}, UNKNOWN, "small",
     (500, ("mail", None, "550 5.1.1")), {}),
    # The PDF e-mail reaches the Cc; the password e-mail has no recipient left.
    ("unknown recipient, known Cc", {}, UNKNOWN, "small",
     (500, ("password_mail", None, "550 5.1.1")), {"copia": 1}),
    ("one of two recipients unknown", {}, "mario@%s, %s" % (DOMAIN, UNKNOWN), "small",
     (200, {"X-Mail-Refused": "nessuno%40" + DOMAIN, "X-Mail-Size-Limit": str(SIZE_LIMIT)}),
     {"mario": 2, "copia": 1}),
    ("certificate name mismatch", {"smtp_server": "127.0.0.1"}, BOTH, "small",
     (500, ("mail", None, "127.0.0.1")), {}),
]
MAILBOXES = ("mittente", "mario", "anna", "copia")


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("postfix") and shutil.which("dovecot"),
                     "Postfix must start as root, with postfix and dovecot installed")
class Postfix(ProgramCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = PostfixServer(cls.certs.localhost)
        cls.server.__enter__()
        cls.large_path = os.path.join(cls.fixtures, "grande.pdf")
        # Raw random pixels: base64 takes the message past the 1 MB limit.
        pdf_fixtures.write_pdf(cls.large_path, pages=1, image_bytes=900 * 1024,
                               compressed_images=False)
        with open(cls.large_path, "rb") as f:
            cls.large = f.read()
        cls.measured = []

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)
        super().tearDownClass()
        if cls.measured:
            print("\n%-36s %-60s %s" % ("case", "page told", "arrived"), file=sys.stderr)
            for row in cls.measured:
                print("%-36s %-60s %s" % row, file=sys.stderr)

    def settings(self, **changes):
        record = account(STARTTLS_PORT, smtp_user=USER, smtp_pass=PASSWORD, cc_email=CC,
                         email_subject=SUBJECT)
        record.update(changes)
        return record

    def encrypt(self, recipient, content):
        return self.program.post_form(
            "/encrypt", [("password", PDF_PASSWORD), ("send_email", "true"),
                         ("recipient", recipient)],
            [("pdf_file", FILENAME, content)])

    def arrived(self):
        self.server.settle()
        return {box: self.server.mailbox(box) for box in MAILBOXES if self.server.mailbox(box)}

    def test_what_the_page_is_told_and_what_arrives(self):
        message_ids = set()
        for name, changes, recipient, upload, told, counts in CASES:
            with self.subTest(name):
                self.setUp()
                self.server.clear_mailboxes()
                self.write_settings(self.settings(**changes))
                status, headers, body = self.encrypt(
                    recipient, self.pdf if upload == "small" else self.large)
                arrived = self.arrived()
                # The Message-IDs are new each time: checked against what arrived.
                ids = {k: v for k, v in headers if k.lower().endswith("-message-id")}
                mail_headers = {k: v for k, v in headers
                                if k.lower().startswith("x-mail-") and k not in ids}
                if status == 200:
                    page = "download %s" % mail_headers
                else:
                    reply = json.loads(body)
                    page = "%d step=%s reason=%s: %s" % (status, reply.get("step"),
                                                         reply.get("reason"), reply["message"])
                self.measured.append((name, page, {b: len(m) for b, m in arrived.items()}))

                self.assertEqual(status, told[0], body[:300])
                if status == 200:
                    self.assertEqual(header(headers, "Content-Type"), ["application/pdf"])
                    self.assertEqual(mail_headers, told[1])
                    # Each e-mail arrived with the Message-ID that the download names.
                    arrived_ids = {parse(raw).get_content_type(): parse(raw)["Message-ID"]
                                   for mails in arrived.values() for raw in mails}
                    self.assertEqual(ids, {
                        "X-Mail-Message-Id": arrived_ids["multipart/mixed"],
                        "X-Password-Mail-Message-Id": arrived_ids["text/plain"]})
                else:
                    step, reason, text = told[1]
                    self.assertEqual((reply["step"], reply.get("reason")), (step, reason))
                    self.assertIn(text, reply["message"])
                for box, mails in arrived.items():
                    for raw in mails:
                        message_ids.add(
                            self.assertWellFormed(raw, body if status == 200 else None))
                    # The password e-mail goes to To, never to the Cc.
                    kinds = sorted(parse(raw).get_content_type() for raw in mails)
                    self.assertEqual(kinds, ["multipart/mixed"] if box == "copia"
                                     else ["multipart/mixed", "text/plain"], box)
                self.assertEqual({b: len(m) for b, m in arrived.items()}, counts)
                self.assertNotIn(PASSWORD, self.new_log())
        # Each e-mail its own Message-ID, the same in every mailbox it reached:
        # three cases that sent two e-mails each, one that sent one.
        self.assertEqual(len(message_ids), 7)

    def assertWellFormed(self, raw, download):
        """The headers that receiving services look for, the subject and the
        attachment's name in both forms; returns the Message-ID."""
        message = parse(raw)
        self.assertEqual(message.defects, [])
        self.assertRegex(message["Message-ID"], MESSAGE_ID)
        self.assertIsNotNone(message["Date"].datetime)
        self.assertEqual(message["MIME-Version"], "1.0")
        head = raw.split(b"\n\n", 1)[0]
        if message.get_content_type() == "text/plain":
            self.assertIn(PDF_PASSWORD, message.get_content())
            return message["Message-ID"]
        self.assertEqual(message["Subject"], SUBJECT)
        self.assertRegex(head, rb"\nSubject: [^\n]*=\?UTF-8\?[bBqQ]\?")  # RFC 2047
        _, attachment = message.iter_parts()
        self.assertEqual(attachment.get_filename(), ATTACHMENT)
        self.assertIn(b"filename*=UTF-8''fattura%20%C3%A8_protetto.pdf", raw)  # RFC 2231
        # The Content-Type's name, as older mail programs read it (RFC 2047).
        self.assertRegex(raw, rb'\sname="[^"]*=\?UTF-8\?[qQbB]\?')
        name = attachment.get_param("name")
        self.assertEqual(str(email.header.make_header(email.header.decode_header(name))),
                         ATTACHMENT)
        if download is not None:
            self.assertEqual(attachment.get_content(), download)
        return message["Message-ID"]

    def test_connection_test_tells_the_size_limit(self):
        for port in (STARTTLS_PORT, TLS_PORT):
            with self.subTest(port=port):
                body = {"smtp_server": "localhost", "smtp_port": port, "smtp_user": USER,
                        "smtp_pass": PASSWORD}
                status, _, data = self.program.post_json("/test_smtp", body)
                self.assertEqual(status, 200, data[:300])
                self.assertEqual(json.loads(data),
                                 {"status": "success",
                                  "message": "Connessione SMTP verificata con successo.",
                                  "size_limit": SIZE_LIMIT})

    def test_login_is_offered_only_over_tls(self):
        import smtplib
        import ssl
        with smtplib.SMTP("localhost", STARTTLS_PORT, timeout=30) as plain:
            plain.ehlo()
            self.assertFalse(plain.has_extn("auth"))
            plain.starttls(context=ssl.create_default_context(cafile=self.certs.ca))
            plain.ehlo()
            self.assertTrue(plain.has_extn("auth"))


if __name__ == "__main__":
    unittest.main()
