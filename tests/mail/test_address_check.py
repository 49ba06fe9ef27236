"""POST /check_address against the running program, over real HTTP: a text
is taken as one person's address exactly when the recipient's rule of POST
/encrypt takes it and it names one address; a refusal carries the program's
Italian text naming the value. A body that is no JSON object with a string
address is refused, and so is a request from another site. The address
appears in no log."""

import json
import unittest

from mail_fixture import ProgramCase
from json_route_checks import JSON, JsonRouteChecks
from program import header

NOT_A_LIST = ("Il valore dell'intestazione To non \u00e8 un elenco di indirizzi valido: "
              "\"%s\". Ogni indirizzo va scritto come nome@dominio e separato dagli altri "
              "con una virgola.")
NOT_ONE = ("Il valore \"%s\" non \u00e8 un solo indirizzo: per ogni persona ne va scritto "
           "uno, come nome@dominio.")
# What POST /encrypt says, with no server saved, once the recipient passed.
NO_SERVER = "Server SMTP non impostato."

# (case, address, the message expected, empty when taken; what POST /encrypt
# says with it as its recipient, None for the same refusal)
VERDICTS = [
    ("an address", "anna@example.com", "", NO_SERVER),
    ("a name and an address", "Anna Bianchi <anna@example.com>", "", NO_SERVER),
    ("a quoted name with a comma", "\"Bianchi, Anna\" <anna@example.com>", "", NO_SERVER),
    ("two addresses", "anna@example.com, mario@example.com",
     NOT_ONE % "anna@example.com, mario@example.com", NO_SERVER),
    ("a group that names nobody", "Nessuno:;", NOT_ONE % "Nessuno:;",
     "Nessun indirizzo di destinatario nell'e-mail."),
    ("a semicolon list", "anna@example.com; mario@example.com",
     NOT_A_LIST % "anna@example.com; mario@example.com", None),
    ("a bare word", "anna.bianchi", NOT_A_LIST % "anna.bianchi", None),
    ("a line break", "anna@example.com\r\nBcc: x@example.com",
     "Il valore dell'intestazione To contiene un a capo.", None),
]


# (case, body bytes, headers, the HTTP status)
REFUSED_BODIES = [
    ("not JSON", b"address=anna@example.com", JSON, 400),
    ("JSON cut short", b'{"address": "anna@exa', JSON, 400),
    ("an array", b'["anna@example.com"]', JSON, 400),
    ("no address member", b'{"recipient": "anna@example.com"}', JSON, 400),
    ("a number as address", b'{"address": 5}', JSON, 400),
    ("null as address", b'{"address": null}', JSON, 400),
    ("a form's content type", b'{"address": "anna@example.com"}',
     {"Content-Type": "application/x-www-form-urlencoded"}, 415),
]

GOOD_BODY = json.dumps({"address": "anna@example.com"}).encode()



class AddressCheckTest(JsonRouteChecks, ProgramCase):
    PATH = "/check_address"
    GOOD_BODY = GOOD_BODY
    REFUSED_BODIES = REFUSED_BODIES

    def encrypt_message(self, recipient):
        """What POST /encrypt's mail step says with `recipient` and no server saved."""
        status, _, body = self.program.post_form(
            "/encrypt", [("password", "Segreta-2024!"), ("send_email", "true"),
                         ("recipient", recipient)], [("pdf_file", "contratto.pdf", self.pdf)])
        self.assertEqual(status, 500, body[:300])
        return json.loads(body)["message"]

    def test_one_address_by_the_recipients_rule(self):
        for case, address, message, encrypt_says in VERDICTS:
            with self.subTest(case):
                status, headers, body = self.program.post_json(
                    "/check_address", {"address": address})
                self.assertEqual(status, 200, body[:300])
                self.assertEqual(header(headers, "Content-Type"), ["application/json"])
                reply = json.loads(body)
                self.assertEqual(reply, {"status": "error" if message else "success",
                                         "message": message})
                self.assertEqual(self.encrypt_message(address), encrypt_says or message)
        log = self.new_log()
        for _, address, _, _ in VERDICTS:
            self.assertNotIn(address, log)


if __name__ == "__main__":
    unittest.main()
