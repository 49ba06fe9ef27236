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
from mail_readers import munpack_names, mutt_names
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
# what the page is told: HTTP status, the mail headers (of the download or
# of the failure), for a failure (step, reason, text in the message),
# what arrived: messages per mailbox.
LIMIT = {"X-Mail-Size-Limit": str(SIZE_LIMIT)}
ALL_THREE = {"X-Mail-Sent-To": "mario%40{0},anna%40{0},copia%40{0}".format(DOMAIN), **LIMIT}
CASES = [
    ("success over STARTTLS", {}, BOTH, "small",
     (200, ALL_THREE, None), {"mario": 2, "anna": 2, "copia": 1}),
    ("success over TLS on 465", {"smtp_port": TLS_PORT}, BOTH, "small",
     (200, ALL_THREE, None), {"mario": 2, "anna": 2, "copia": 1}),
    ("wrong login", {"smtp_pass": "sbagliata"}, BOTH, "small",
     (500, {}, ("mail", None, "535 5.7.8")), {}),
    ("too large for the announced limit", {}, BOTH, "large",
     (500, LIMIT, ("mail", "message_too_large", "(1,0 MB)")), {}),
    ("too large, limit not announced", {"smtp_port": NO_SIZE_PORT}, BOTH, "large",
     (500, {}, ("mail", "message_too_large", "552 5.3.4")), {}),
    ("unknown recipient", {"cc_email": ""}, UNKNOWN, "small",
     (500, LIMIT, ("mail", None, "550 5.1.1")), {}),
    # The PDF e-mail reaches the Cc; the password e-mail has no recipient left.
    ("unknown recipient, known Cc", {}, UNKNOWN, "small",
     (500, {"X-Mail-Sent-To": "copia%40" + DOMAIN, "X-Mail-Refused": "nessuno%40" + DOMAIN,
            **LIMIT}, ("password_mail", None, "550 5.1.1")), {"copia": 1}),
    ("one of two recipients unknown", {}, "mario@%s, %s" % (DOMAIN, UNKNOWN), "small",
     (200, {"X-Mail-Sent-To": "mario%40{0},copia%40{0}".format(DOMAIN),
            "X-Mail-Refused": "nessuno%40" + DOMAIN, **LIMIT}, None),
     {"mario": 2, "copia": 1}),
    ("certificate name mismatch", {"smtp_server": "127.0.0.1"}, BOTH, "small",
     (500, {}, ("mail", None, "127.0.0.1")), {}),
]
MAILBOXES = ("mittente", "mario", "anna", "copia")
TOO_CLOSE = ("Il messaggio (%s byte) è troppo vicino alla dimensione massima accettata dal "
             "server SMTP (%s byte): con le intestazioni che il server aggiunge la supererebbe.")


def grouped(number):
    """`number` with a dot between groups of three digits."""
    return "{:,}".format(number).replace(",", ".")


def program_message(delivered):
    """The message as the program sent it: what Postfix delivered without the
    headers it put before the program's first (Subject), with CRLF line ends."""
    return delivered[delivered.index(b"\nSubject: ") + 1:].replace(b"\n", b"\r\n")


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
                self.assertEqual(mail_headers, told[1])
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
                    step, reason, text = told[2]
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
        # As mail programs save it (test_attachment_name.py): munpack writes
        # the space and "è" as "X", and keeps the name's end.
        self.assertEqual(mutt_names(raw), [ATTACHMENT])
        saved, = munpack_names(raw)
        self.assertTrue(saved.endswith("_protetto.pdf"), saved)
        if download is not None:
            self.assertEqual(attachment.get_content(), download)
        return message["Message-ID"]

    def test_a_message_that_the_servers_headers_would_take_past_the_limit_is_held_back(self):
        """The program keeps 4,096 bytes below the announced limit for what
        the server adds (its Received header). The e-mail's size is set to
        the byte by its text: lines of 76 bytes on the wire and a last line
        without a line end, over the size of the same e-mail with no text."""
        margin = 4096
        upload = os.path.join(self.fixtures, "quasi.pdf")
        pdf_fixtures.write_pdf(upload, pages=1, image_bytes=700 * 1024, compressed_images=False)
        with open(upload, "rb") as f:
            content = f.read()

        def send(body, port=STARTTLS_PORT):
            self.server.clear_mailboxes()
            self.write_settings(self.settings(cc_email="", send_password_email=False,
                                              email_body=body, smtp_port=port))
            reply = self.encrypt("mario@" + DOMAIN, content)
            return reply, self.arrived().get("mario", [])

        def text_of_size(size):
            lines, rest = divmod(size, 76)
            return ("x" * 74 + "\n") * lines + "x" * rest

        (status, _, body), (delivered,) = send("")
        self.assertEqual(status, 200, body[:300])
        bare = program_message(delivered)
        received = re.search(rb"^Received:.*?\n(?=\S)", delivered, re.M | re.S).group()
        self.measured.append(("e-mail with no text", "%d bytes sent" % len(bare),
                              "Received header of %d bytes" % (len(received)
                                                               + received.count(b"\n"))))
        # size of the e-mail, port, whether it goes; for one held back, the
        # program's text names both sizes
        cases = [
            (SIZE_LIMIT - margin, STARTTLS_PORT, True),
            (SIZE_LIMIT - margin + 1, STARTTLS_PORT, False),
            (SIZE_LIMIT - 146, STARTTLS_PORT, False),
        ]
        for size, port, goes in cases:
            with self.subTest(size=size):
                (status, _, body), arrived = send(text_of_size(size - len(bare)), port)
                if goes:
                    self.assertEqual(status, 200, body[:300])
                    self.assertEqual(len(program_message(arrived[0])), size)
                    continue
                reply = json.loads(body)
                self.assertEqual((status, reply["step"], reply.get("reason")),
                                 (500, "mail", "message_too_large"))
                self.assertEqual(reply["message"], TOO_CLOSE % (grouped(size), grouped(SIZE_LIMIT)))
                self.assertEqual(arrived, [])
        # Without the margin: the server takes the message in whole, then
        # refuses it for its size (SIZE is not announced on this port, so
        # nothing is held back).
        (status, _, body), arrived = send(text_of_size(SIZE_LIMIT - 146 - len(bare)),
                                          NO_SIZE_PORT)
        self.assertEqual(status, 500)
        self.assertIn("552 5.3.4", json.loads(body)["message"])
        self.assertEqual(arrived, [])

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
