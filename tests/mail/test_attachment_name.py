"""The PDF e-mail's attachment name as mail programs read it: Python's
email package, mutt (from filename*= as it reads it by default, and from
the Content-Type's name alone, RFC 2047 decoding on) and munpack, on the
messages a real SMTP server received from the program.

munpack decodes neither RFC 2231 nor RFC 2047 and writes every character
but ASCII letters, digits and a few signs ("-", "_", ".", ",", "+", "=",
"~", "@", "#", "%") as "X", spaces included: it gives the exact name only
to a name of those characters, and to every other the name's ASCII end,
"_protetto.pdf"."""

import email
import email.policy
import re
import unittest

from mail_fixture import ProgramCase, account
from mail_readers import munpack_names, mutt_names
from mail_server import MailServer

# upload name, whether munpack can write the attachment's name as it is
CASES = [
    ("Perché è così.pdf", False),
    ("Relazione finale – 2026.pdf", False),
    ("cedolino_RSSMRA80A01H501U.pdf", True),
    # Encoded-words of at most 75 characters each, split between characters.
    ("Verbale dell'assemblea straordinaria – modifiche già approvate però ancora da "
     "registrare, città di Forlì.pdf", False),
]


class AttachmentName(ProgramCase):
    def test_mail_programs_read_the_exact_name(self):
        with MailServer(self.certs.localhost) as server:
            self.write_settings(account(server.port, send_password_email=False))
            for upload, _ in CASES:
                status, _, body = self.program.post_form(
                    "/encrypt", [("password", "Apri-0123"), ("send_email", "true"),
                                 ("recipient", "a@example.com")],
                    [("pdf_file", upload, self.pdf)])
                self.assertEqual(status, 200, body[:300])
        for (upload, munpack_exact), mail in zip(CASES, server.mails()):
            name = upload[:-len(".pdf")] + "_protetto.pdf"
            with self.subTest(name):
                raw = mail["data"]
                attachment = list(email.message_from_bytes(
                    raw, policy=email.policy.default).iter_attachments())[0]
                self.assertEqual(attachment.get_filename(), name)
                self.assertEqual(attachment.get_param("name"), name)
                self.assertEqual(mutt_names(raw), [name])
                self.assertEqual(mutt_names(raw, content_type_only=True), [name])
                # Every encoded-word within RFC 2047's 75 characters.
                for word in re.findall(rb"=\?[^?]*\?[bBqQ]\?[^?]*\?=", raw):
                    self.assertLessEqual(len(word), 75)
                saved, = munpack_names(raw)
                if munpack_exact:
                    self.assertEqual(saved, name)
                else:
                    self.assertTrue(saved.endswith("_protetto.pdf"), saved)


if __name__ == "__main__":
    unittest.main()
