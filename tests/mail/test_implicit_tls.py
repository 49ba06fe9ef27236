"""Port 465: the SMTP session speaks TLS from the first byte, against a real
SMTP server listening on 465 with implicit TLS, for the mail step of POST
/encrypt and for POST /test_smtp alike. Everything else is as over STARTTLS:
the same verification of certificate and host name before any login, AUTH
required, the same failure texts.

Listening on port 465 needs root: the test runs as root of a user and
network namespace of its own (tests/support/own_network.sh), where nothing
else listens on it."""

import json
import unittest

from mail_fixture import ProgramCase, account
from mail_server import PASSWORD, USER, MailServer

SMTPS_PORT = 465
SUCCESS = "Connessione SMTP verificata con successo."
RECIPIENT = "Mario Rossi <mario@example.com>, anna@example.com"


class ImplicitTls(ProgramCase):
    def server(self, certificate=None, mode="normal", implicit_tls=True):
        port = SMTPS_PORT if implicit_tls else 0
        return MailServer(certificate or self.certs.localhost, mode, implicit_tls, port)

    def try_account(self, port, **changes):
        body = {"smtp_server": "localhost", "smtp_port": port, "smtp_user": USER,
                "smtp_pass": PASSWORD}
        body.update(changes)
        status, _, data = self.program.post_json("/test_smtp", body)
        self.assertEqual(status, 200, data[:300])
        reply = json.loads(data)
        return reply["status"], reply["message"]

    def encrypt(self, port, **changes):
        """The mail step's failure text, or None for a download."""
        self.write_settings(account(port, **changes))
        status, _, data = self.program.post_form(
            "/encrypt", [("password", "x"), ("send_email", "true"), ("recipient", RECIPIENT)],
            [("pdf_file", "contratto.pdf", self.pdf)])
        if status == 200:
            return None
        self.assertEqual(status, 500, data[:300])
        return json.loads(data)["message"]

    def test_connection_test_logs_in_over_tls_from_the_first_byte(self):
        with self.server() as server:
            # The port as a text is converted first, and selects TLS as well.
            self.assertEqual(self.try_account(str(SMTPS_PORT)), ("success", SUCCESS))
        session, = server.sessions
        self.assertTrue(session.tls)
        self.assertEqual(session.ehlo, ["localhost"])  # one EHLO: no STARTTLS step
        self.assertEqual(session.auth, [("PLAIN", USER, PASSWORD, True)])
        self.assertEqual(session.mails, [])
        self.assertTrue(session.quit)

    def test_mail_step_sends_both_emails_in_one_session(self):
        with self.server() as server:
            self.assertIsNone(self.encrypt(SMTPS_PORT))
        session, = server.sessions
        self.assertEqual(session.auth, [("PLAIN", USER, PASSWORD, True)])
        self.assertEqual([m["rcpt_tos"] for m in session.mails],
                         [["mario@example.com", "anna@example.com"]] * 2)
        self.assertTrue(session.quit)

    def test_failures_are_those_of_starttls_and_come_before_any_login(self):
        certs = self.certs
        # name, certificate, server mode, settings changes, text expected, whether the
        # login is tried
        cases = [
            ("untrusted certificate", certs.untrusted, "normal", {}, "certificate", False),
            ("certificate for another name", certs.other_name, "normal", {}, "localhost", False),
            ("no AUTH", None, "no_auth", {}, "AUTH", False),
            ("wrong password", None, "normal", {"smtp_pass": "sbagliata"}, "535 5.7.8", True),
            ("greeting not 220", None, "greeting_250", {},
             "Saluto del server SMTP inatteso: 250", True),
        ]
        for name, certificate, mode, changes, expected, logs_in in cases:
            with self.subTest(name):
                with self.server(certificate, mode, implicit_tls=False) as server:
                    _, starttls_text = self.try_account(server.port, **changes)
                self.assertIn(expected, starttls_text)
                for route in ("test_smtp", "encrypt"):
                    self.setUp()
                    with self.server(certificate, mode) as server:
                        if route == "test_smtp":
                            status, text = self.try_account(SMTPS_PORT, **changes)
                            self.assertEqual(status, "error")
                        else:
                            text = self.encrypt(SMTPS_PORT, **changes)
                    self.assertEqual(text, starttls_text, route)
                    self.assertEqual(server.connections, 1, route)
                    # A refused certificate may end the connection before the greeting.
                    for session in server.sessions:
                        self.assertEqual(len(session.auth), 1 if logs_in else 0, route)
                        self.assertEqual(session.mails, [], route)
                    self.assertNotIn(PASSWORD, self.new_log())

    def test_a_server_without_tls_on_465_gets_no_login(self):
        # A plain server that would offer STARTTLS: the client's handshake fails.
        with MailServer(self.certs.localhost, port=SMTPS_PORT) as server:
            status, text = self.try_account(SMTPS_PORT)
            self.assertEqual(status, "error")
            self.assertIsNotNone(self.encrypt(SMTPS_PORT))
        self.assertEqual(server.connections, 2)
        for session in server.sessions:
            self.assertEqual(session.auth, [])
            self.assertEqual(session.mails, [])


if __name__ == "__main__":
    unittest.main()
