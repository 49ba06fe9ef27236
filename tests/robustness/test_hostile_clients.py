"""Clients that a page on another site, or a misbehaving program, can send:
many idle connections and slow senders must not keep the page from being
served, idle connections are closed in bounded time, and cross-site
requests and foreign Host headers are refused on every route."""

import json
import os
import socket
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(__file__))

from program import HOST, PORT, Program, multipart  # noqa: E402

IDLE = 150
SLOW = 40
# Long enough for a page under the sanitizers, far below the time the
# hostile connections could hold the service if nothing bounded them.
PAGE_TIMEOUT = 15

# Every route of the program, with a body that would change something if
# the request got through.
ROUTES = [("GET", "/", None, {}),
          ("GET", "/static/css/style.css", None, {}),
          ("GET", "/select_folder", None, {}),
          ("POST", "/save_settings", b'{"smtp_server": "evil"}', {"Content-Type": "application/json"}),
          ("POST", "/test_smtp", b'{"smtp_server": "evil"}', {"Content-Type": "application/json"}),
          ("POST", "/encrypt", "form", {}),
          ("POST", "/shutdown", b"", {})]
# Requests that change state or open a dialog; plain page loads may come
# from a link on any site.
GUARDED = {"/select_folder", "/save_settings", "/test_smtp", "/encrypt", "/shutdown"}
CROSS_SITE = [{"Origin": "http://evil.example"}, {"Origin": "null"},
              {"Sec-Fetch-Site": "cross-site"}, {"Sec-Fetch-Site": "same-site"},
              {"Origin": "http://127.0.0.1:5001.evil.example"}]
FOREIGN_HOSTS = ["evil.example:5001", "127.0.0.1.evil.example:5001", "127.0.0.1:80", ""]


def slow_sender(stop):
    """Sends a request one header byte at a time, twice a second, until told to stop."""
    try:
        with socket.create_connection((HOST, PORT), timeout=30) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:5001\r\n")
            while not stop.wait(0.5):
                s.sendall(b"X")
    except OSError:
        pass  # the server may end a connection that sends no end of headers


class HostileClientTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = Program().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.program.__exit__(None, None, None)

    def page_loads(self):
        status, _, body = self.program.request("GET", "/", timeout=PAGE_TIMEOUT)
        self.assertEqual(status, 200)
        self.assertIn(b"smtp_server", body)

    def test_page_served_while_idle_and_slow_clients_hold_connections(self):
        idle = [socket.create_connection((HOST, PORT)) for _ in range(IDLE)]
        stop = threading.Event()
        slow = [threading.Thread(target=slow_sender, args=(stop,)) for _ in range(SLOW)]
        try:
            for t in slow:
                t.start()
            for _ in range(5):
                self.page_loads()
        finally:
            stop.set()
            for t in slow:
                t.join()
            for s in idle:
                s.close()
        self.page_loads()

    def test_head_sent_a_line_at_a_time_is_closed_while_the_page_is_served(self):
        # Each line comes well within a read's time-out, the whole head never.
        done = threading.Event()
        closed_by_service = []

        def one_line_every_8_seconds():
            try:
                with socket.create_connection((HOST, PORT), timeout=60) as s:
                    s.sendall(b"GET / HTTP/1.1\r\n")
                    for n in range(6):
                        s.settimeout(8)
                        try:
                            if s.recv(65536) == b"":
                                closed_by_service.append("closed")
                                return
                        except socket.timeout:
                            pass
                        s.sendall(b"X-Riga-%d: %d\r\n" % (n, n))
            except OSError as e:
                closed_by_service.append(repr(e))  # reset
            finally:
                done.set()

        sender = threading.Thread(target=one_line_every_8_seconds)
        sender.start()
        try:
            while not done.is_set():
                self.page_loads()
                done.wait(1)
        finally:
            sender.join()
        # Closed before the sixth line, 48 s after the first.
        self.assertTrue(closed_by_service)
        self.page_loads()

    def test_idle_connections_are_closed_by_the_service(self):
        cases = [("nothing sent", b""),
                 ("headers never end", b"GET / HTTP/1.1\r\nHost: 127.0.0.1:5001\r\n"),
                 ("kept alive after a reply",
                  b"GET /static/css/style.css HTTP/1.1\r\nHost: 127.0.0.1:5001\r\n\r\n")]
        for name, sent in cases:
            with self.subTest(name):
                with socket.create_connection((HOST, PORT), timeout=90) as s:
                    s.sendall(sent)
                    received = b""
                    try:
                        while True:
                            chunk = s.recv(65536)
                            if not chunk:
                                break
                            received += chunk
                    except ConnectionResetError:
                        pass
                # The reply, if one was due, came whole before the close.
                if sent.endswith(b"\r\n\r\n"):
                    self.assertRegex(received, rb"^HTTP/1\.1 200")

    def send(self, method, path, body, headers):
        if body == "form":
            self.dest = tempfile.mkdtemp(prefix="robust-hostile-")
            body, ctype = multipart([("password", "p"), ("save_local", "true"),
                                     ("dest_folder", self.dest)],
                                    [("pdf_file", "a.pdf", b"%PDF-1.4\n")])
            headers = dict(headers, **{"Content-Type": ctype})
        return self.program.request(method, path, body, headers)

    def assert_nothing_changed(self):
        self.assertFalse(os.path.exists(self.program.path("settings.json")))
        self.assertIsNone(self.program.proc.poll())
        if getattr(self, "dest", None):
            self.assertEqual(os.listdir(self.dest), [])

    def test_cross_site_requests_refused_on_every_guarded_route(self):
        for method, path, body, headers in ROUTES:
            for cross in CROSS_SITE:
                with self.subTest(path=path, headers=cross):
                    status, _, reply = self.send(method, path, body, dict(headers, **cross))
                    self.assertEqual(status, 403 if path in GUARDED else 200, reply[:200])
                    self.assert_nothing_changed()

    def test_foreign_host_refused_on_every_route(self):
        for method, path, body, headers in ROUTES:
            for host in FOREIGN_HOSTS:
                with self.subTest(path=path, host=host):
                    status, _, _ = self.send(method, path, body, dict(headers, Host=host or None))
                    self.assertEqual(status, 403)
                    self.assert_nothing_changed()

    def test_own_page_is_served_with_its_origin(self):
        status, _, body = self.program.request(
            "POST", "/save_settings", b"{}", {"Content-Type": "application/json",
                                              "Origin": "http://127.0.0.1:5001",
                                              "Sec-Fetch-Site": "same-origin"})
        self.assertEqual((status, json.loads(body)["status"]), (200, "success"))
        os.remove(self.program.path("settings.json"))


if __name__ == "__main__":
    unittest.main()
