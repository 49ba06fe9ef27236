"""The mail tests' SMTP server (aiosmtpd with STARTTLS and AUTH, certificates
from a test CA made now) run for the page's tests as a child process.

Takes the server's mode (mail_server.py) as its argument, "normal" without
one. Prints one JSON line: the port, the CA file for SSL_CERT_FILE, the account's
user and password. Then, for each line "mails" read from stdin, prints the
messages received so far as one JSON line (envelope and raw text). Ends at
the end of its input.
"""

import base64
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "mail"))

from certificates import Certificates  # noqa: E402
from mail_server import PASSWORD, USER, MailServer  # noqa: E402


def main():
    certs = Certificates()
    mode = sys.argv[1] if len(sys.argv) > 1 else "normal"
    with MailServer(certs.localhost, mode=mode) as server:
        print(json.dumps({"port": server.port, "ca": certs.ca, "user": USER, "password": PASSWORD}), flush=True)
        for line in sys.stdin:
            if line.strip() == "mails":
                mails = [{"mail_from": m["mail_from"], "rcpt_tos": m["rcpt_tos"],
                          "data": base64.b64encode(m["data"]).decode()} for m in server.mails()]
                print(json.dumps(mails), flush=True)


if __name__ == "__main__":
    main()
