"""Which authorities the program trusts, started as a user starts it, with
no SSL_CERT_FILE: the system's store (on Windows, the Windows certificate
store), which does not know the test CA. A server whose certificate comes
from an authority outside it (the test CA, a certificate that signs
itself, a chain ending in a root that signs itself) is refused on STARTTLS
and on port 465 before any login, and the failure names the verification's
reason; with SSL_CERT_FILE naming the test CA the same server is taken.
OpenSSL's own default locations, which SSL_CERT_DIR moves, add to the store
on Linux; on Windows they are not read at all, and a drive-letter path
there, which OpenSSL would read as a URI, changes nothing.

Listening on port 465 needs root: the test runs as root of a user and
network namespace of its own (tests/support/own_network.sh). Under Wine the
sockets are made by the Wine server, so the test ends the one that may run
in another namespace before it starts the program, and the one of its own
at its end."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from mail_fixture import certificates
from mail_server import PASSWORD, USER, MailServer
from program import WINDOWS, Program, new_wine_session

SMTPS_PORT = 465
SUCCESS = ("success", "Connessione SMTP verificata con successo.")


def refused(reason):
    """The failure of a certificate that the verification refused: curl's
    name for it, then OpenSSL's reason."""
    return ("error", "SSL peer certificate or SSH remote key was not OK: " + reason)


UNKNOWN_ISSUER = refused("unable to get local issuer certificate")


def hashed_folder(ca):
    """A folder holding `ca` under its subject hash, as OpenSSL looks it up."""
    folder = tempfile.mkdtemp(prefix="mail-ca-dir-")
    subject_hash = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", ca],
                                  check=True, capture_output=True, text=True).stdout.strip()
    shutil.copy(ca, os.path.join(folder, subject_hash + ".0"))
    return folder


class TrustedAuthorities(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.certs = certificates()
        os.environ.pop("SSL_CERT_FILE", None)  # as on a user's computer
        os.environ.pop("SSL_CERT_DIR", None)
        cls.ca_folder = hashed_folder(cls.certs.ca)
        cls.addClassCleanup(shutil.rmtree, cls.ca_folder, True)
        new_wine_session()
        cls.addClassCleanup(new_wine_session)

    def try_account(self, program, server):
        body = {"smtp_server": "localhost", "smtp_port": server.port, "smtp_user": USER,
                "smtp_pass": PASSWORD}
        status, _, data = program.post_json("/test_smtp", body)
        self.assertEqual(status, 200, data[:300])
        reply = json.loads(data)
        return reply["status"], reply["message"]

    def test_only_trusted_authorities_get_the_login(self):
        certs = self.certs
        # the program's environment, then for each server: name, its certificate, the outcome
        programs = [
            ({}, [
                ("test CA unknown", certs.localhost, UNKNOWN_ISSUER),
                ("self-signed", certs.self_signed, refused("self-signed certificate")),
                ("chain to a self-signed root", certs.localhost_with_ca,
                 refused("self-signed certificate in certificate chain")),
            ]),
            ({"SSL_CERT_FILE": certs.ca}, [
                ("test CA in SSL_CERT_FILE", certs.localhost, SUCCESS),
                ("another CA", certs.untrusted, UNKNOWN_ISSUER),
            ]),
            ({"SSL_CERT_DIR": self.ca_folder}, [
                ("test CA in SSL_CERT_DIR", certs.localhost,
                 UNKNOWN_ISSUER if WINDOWS else SUCCESS),
            ]),
            ({"SSL_CERT_DIR": "C:/Program Files/Common Files/SSL/certs"}, [
                ("drive-letter SSL_CERT_DIR", certs.localhost, UNKNOWN_ISSUER),
            ]),
        ]
        for env, servers in programs:
            with Program(env=env) as program:
                for name, certificate, outcome in servers:
                    for implicit_tls in (False, True):
                        with self.subTest(name, implicit_tls=implicit_tls):
                            with MailServer(certificate, implicit_tls=implicit_tls,
                                            port=SMTPS_PORT if implicit_tls else 0) as server:
                                self.assertEqual(self.try_account(program, server), outcome)
                            self.assertEqual(server.connections, 1)
                            logs_in = outcome == SUCCESS
                            # A refused certificate ends a 465 connection before the greeting.
                            self.assertEqual(len(server.sessions), int(logs_in or not implicit_tls))
                            for session in server.sessions:
                                self.assertEqual(len(session.auth), int(logs_in))
                                self.assertEqual(session.mails, [])
                self.assertNotIn(PASSWORD, program.log())


if __name__ == "__main__":
    unittest.main()
