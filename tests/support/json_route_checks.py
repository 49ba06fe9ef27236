"""What every small JSON route of the page's own (a verdict on one value)
must refuse, as tests shared by those routes' test cases.

A test case mixes in JsonRouteChecks and sets PATH, GOOD_BODY (a body the
route answers with success) and REFUSED_BODIES ([(case, body, headers,
status)]); `self.program` is the running program.
"""

import json

from program import header

JSON = {"Content-Type": "application/json"}

# Who may ask: the page itself, by either of its names; nobody else.
ORIGINS = [
    ("the page itself", {"Origin": "http://127.0.0.1:5001", "Sec-Fetch-Site": "same-origin"}, 200),
    ("the page by name", {"Origin": "http://localhost:5001"}, 200),
    ("another site", {"Origin": "http://evil.example"}, 403),
    ("an opaque origin", {"Origin": "null"}, 403),
    ("marked cross-site", {"Sec-Fetch-Site": "cross-site"}, 403),
    ("marked same-site", {"Sec-Fetch-Site": "same-site"}, 403),
    ("a rebinding host", {"Host": "evil.example:5001"}, 403),
]


class JsonRouteChecks:
    def test_a_body_without_its_text_is_refused(self):
        for case, body, headers, expected in self.REFUSED_BODIES:
            with self.subTest(case):
                status, _, data = self.program.request("POST", self.PATH, body, headers)
                self.assertEqual(status, expected, data[:300])

    def test_only_the_page_itself_may_ask(self):
        for case, headers, expected in ORIGINS:
            with self.subTest(case):
                status, _, data = self.program.request(
                    "POST", self.PATH, self.GOOD_BODY, {**JSON, **headers})
                self.assertEqual(status, expected, data[:300])
                if expected == 200:
                    self.assertEqual(json.loads(data)["status"], "success")

    def test_only_post_is_answered(self):
        status, headers, _ = self.program.get(self.PATH)
        self.assertEqual(status, 405)
        self.assertIn("POST", header(headers, "Allow")[0])
