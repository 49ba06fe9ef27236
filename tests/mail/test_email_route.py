"""POST /send_test_email against a real SMTP server: the posted record is
stored first, as POST /test_smtp does, then one short e-mail goes through
that account to the sender's own address; refusals that only come once a
message is sent are told as the connection test tells its failures."""

import email
import email.policy
import json
import unittest

from mail_fixture import ProgramCase
from mail_server import PASSWORD, ROOMY_LIMIT, USER, MailServer

SENT = "E-mail di prova inviata a %s: controlla che sia arrivata nella sua casella." % USER
KEYS = ["smtp_server", "smtp_port", "smtp_user", "smtp_pass", "cc_email", "email_subject",
        "email_body", "send_password_email", "password_subject", "password_body"]


class SendTestEmail(ProgramCase):
    def post(self, server, headers=None, **changes):
        body = {"smtp_server": "localhost", "smtp_port": server.port, "smtp_user": USER,
                "smtp_pass": PASSWORD, "cc_email": "copia@example.com"}
        body.update(changes)
        return self.program.post_json("/send_test_email", body, headers)

    def test_one_short_email_to_the_sender_through_the_stored_account(self):
        for mode, limit in (("normal", None), ("roomy", ROOMY_LIMIT)):
            with self.subTest(mode), MailServer(self.certs.localhost, mode) as server:
                self.setUp()
                status, _, data = self.post(server)
                self.assertEqual(status, 200, data[:300])
                expected = {"status": "success", "message": SENT}
                if limit:
                    expected["size_limit"] = limit
                self.assertEqual(json.loads(data), expected)
                session, = server.sessions
                self.assertEqual(session.auth, [("PLAIN", USER, PASSWORD, True)])
                self.assertTrue(session.quit)
                mail, = session.mails
                # To the sender alone: never to the Cc of the settings.
                self.assertEqual((mail["mail_from"], mail["rcpt_tos"]), (USER, [USER]))
                message = email.message_from_bytes(mail["data"], policy=email.policy.default)
                self.assertEqual((message["From"], message["To"]), (USER, USER))
                self.assertEqual(message["Subject"], "Proteggi PDF: e-mail di prova")
                self.assertEqual(message.get_content_type(), "text/plain")
                self.assertIn("e-mail di prova", message.get_content())
                self.assertIsNotNone(message["Message-ID"])
                self.assertEqual(list(self.stored_settings())[:10], KEYS)
                log = self.new_log()
                self.assertIn("Email di prova inviata a " + USER, log)
                self.assertNotIn(PASSWORD, log)

    def test_failures_are_status_replies_and_the_settings_are_stored_all_the_same(self):
        # name, server mode, changes, text in the message, connects, e-mails kept
        cases = [
            ("a sender that is not the mailbox", "send_as_denied", {},
             "554 5.2.252 SendAsDenied", True),
            ("a message refused by the server's rules", "refuse_data", {}, "554 5.7.1", True),
            ("the sender's own address refused", "refuse_recipients", {}, "550 5.1.1", True),
            ("wrong password", "normal", {"smtp_pass": "sbagliata"}, "535 5.7.8", True),
            ("a login that is no address", "normal", {"smtp_user": "mittente"},
             "L'e-mail di prova va all'indirizzo dell'utente, ma l'utente «mittente» non è un "
             "indirizzo e-mail.", False),
            ("no server", "normal", {"smtp_server": ""}, "Server SMTP non impostato", False),
        ]
        for name, mode, changes, expected, connects in cases:
            with self.subTest(name):
                self.setUp()
                with MailServer(self.certs.localhost, mode) as server:
                    status, _, data = self.post(server, **changes)
                self.assertEqual(status, 200, data[:300])
                reply = json.loads(data)
                self.assertEqual(list(reply), ["status", "message"])
                self.assertEqual(reply["status"], "error")
                self.assertIn(expected, reply["message"])
                self.assertEqual(len(server.sessions), 1 if connects else 0)
                self.assertEqual(server.mails(), [])
                self.assertEqual(list(self.stored_settings())[:10], KEYS)
                self.assertNotIn("Email di prova inviata", self.new_log())

    def test_another_site_cannot_send_it(self):
        with MailServer(self.certs.localhost) as server:
            for headers in ({"Origin": "http://altro.example"}, {"Sec-Fetch-Site": "cross-site"}):
                with self.subTest(headers=headers):
                    status, _, _ = self.post(server, headers)
                    self.assertEqual(status, 403)
        self.assertEqual(server.sessions, [])
        with self.assertRaises(FileNotFoundError):
            self.stored_settings()


if __name__ == "__main__":
    unittest.main()
