"""Postfix with Dovecot's login (tests/mail/postfix_server.py) run for the
page's tests as a child process, with the mailboxes the test names.

Arguments: the local parts that get a mailbox at example.test, and
optionally --size-limit BYTES (the server's message size limit). Prints one
JSON line: the STARTTLS port, the CA file for SSL_CERT_FILE, the account's
user and password, the domain. Then, for each line "mails" read from stdin,
waits until the queue is empty and prints every mailbox's messages, oldest
first, read by Python's email package, as one JSON line:
{local part: [{message_id, subject, to, text, attachments: [{filename,
data (base64)}]}]}. Must run as root (Postfix starts as root), in a network
namespace of its own. Ends at the end of its input.
"""

import argparse
import base64
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "mail"))

from certificates import Certificates  # noqa: E402
from postfix_server import (DOMAIN, PASSWORD, SIZE_LIMIT, STARTTLS_PORT, USER,  # noqa: E402
                            PostfixServer, parse)


def read(raw):
    message = parse(raw)
    body = message.get_body(preferencelist=("plain",))
    return {
        "message_id": message["Message-ID"],
        "subject": message["Subject"],
        "to": message["To"],
        "text": body.get_content() if body is not None else "",
        "attachments": [{"filename": part.get_filename(),
                         "data": base64.b64encode(part.get_content()).decode()}
                        for part in message.iter_attachments()],
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size-limit", type=int, default=SIZE_LIMIT)
    parser.add_argument("mailboxes", nargs="+")
    args = parser.parse_args()
    certs = Certificates()
    with PostfixServer(certs.localhost, args.mailboxes, args.size_limit) as server:
        print(json.dumps({"port": STARTTLS_PORT, "ca": certs.ca, "user": USER,
                          "password": PASSWORD, "domain": DOMAIN}), flush=True)
        for line in sys.stdin:
            if line.strip() == "mails":
                server.settle()
                print(json.dumps({box: [read(raw) for raw in server.mailbox(box)]
                                  for box in args.mailboxes}), flush=True)


if __name__ == "__main__":
    main()
