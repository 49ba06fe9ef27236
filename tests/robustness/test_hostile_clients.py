"""Clients that a page on another site, or a misbehaving program, can send:
many idle connections and slow senders must not keep the page from being
served, idle connections are closed in bounded time, a download that its
client stops reading ends its connection while one read slowly comes whole,
cross-site requests and foreign Host headers are refused on every route,
and a body left unread by a refusal is never taken for the next request on
its connection."""

import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "protect"))
sys.path.insert(0, os.path.dirname(__file__))

import pdf_fixtures  # noqa: E402
import routes  # noqa: E402
from helpers import read_until_closed  # noqa: E402
from program import HOST, PORT, Program, dechunked, multipart, wait_for  # noqa: E402

IDLE = 150
SLOW = 40
# Long enough for a page under the sanitizers, far below the time the
# hostile connections could hold the service if nothing bounded them.
PAGE_TIMEOUT = 15



def hostile_request(route):
    """(method, path, body, headers) of `route`, with a body that would
    change something if the request got through."""
    if route["path"] == "/encrypt":
        return route["method"], route["path"], "form", {}
    if route["body"] == "json":
        return (route["method"], route["path"], b'{"smtp_server": "evil"}',
                {"Content-Type": "application/json"})
    return route["method"], route["path"], b"" if route["method"] == "POST" else None, {}


# Every route of the program, and a static file.
ROUTES = [("GET", "/static/css/style.css", None, {})] + [hostile_request(r) for r in routes.ROUTES]
# Requests that change state, open a dialog or tell what lies on the disk;
# plain page loads may come from a link on any site.
GUARDED = routes.GUARDED
CROSS_SITE = [{"Origin": "http://evil.example"}, {"Origin": "null"},
              {"Sec-Fetch-Site": "cross-site"}, {"Sec-Fetch-Site": "same-site"},
              {"Origin": "http://127.0.0.1:5001.evil.example"}]
FOREIGN_HOSTS = ["evil.example:5001", "127.0.0.1.evil.example:5001", "127.0.0.1:80", ""]

# A body that is itself a whole request: read as one, it would end the
# program.
SMUGGLED = b"POST /shutdown HTTP/1.1\r\nHost: 127.0.0.1:5001\r\nContent-Length: 0\r\n\r\n"
PAGE_REQUEST = b"GET / HTTP/1.1\r\nHost: 127.0.0.1:5001\r\n\r\n"
# Requests refused before their body is needed, and the one whose body is
# read and then refused: (method, path, extra headers, status).
REFUSED = [("POST", "/save_settings", {"Content-Type": "text/plain"}, 415),
           ("POST", "/save_settings", {"Content-Type": "application/json",
                                       "Origin": "http://evil.example"}, 403),
           ("POST", "/encrypt", {"Content-Type": "multipart/form-data; boundary=x",
                                 "Sec-Fetch-Site": "cross-site"}, 403),
           ("POST", "/encrypt", {"Host": "evil.example:5001"}, 403),
           ("POST", "/non_esiste", {"Content-Type": "application/json"}, 404),
           ("POST", "/", {"Content-Type": "application/json"}, 405),
           ("PUT", "/shutdown", {}, 405),
           ("POST", "/save_settings", {"Content-Type": "application/json"}, 400)]


def read_replies(sock):
    """The replies on `sock` until the server closes it: a list of
    (status, headers with lower-case names, body)."""
    data = b""
    while True:
        try:
            chunk = sock.recv(65536)
        except ConnectionResetError:
            raise AssertionError("connection reset after %r" % data[:300])
        if not chunk:
            break
        data += chunk
    replies = []
    while data:
        head, sep, rest = data.partition(b"\r\n\r\n")
        if not sep:
            raise AssertionError("no whole reply head in %r" % data[:300])
        lines = head.decode("latin-1").split("\r\n")
        status = int(re.match(r"HTTP/1\.1 (\d{3}) ", lines[0]).group(1))
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        length = int(headers["content-length"])
        replies.append((status, headers, rest[:length]))
        data = rest[length:]
    return replies


def download_request():
    """A protect of a PDF of about 24 MB, far more than the connection's
    buffers hold, as one raw request."""
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "grande.pdf")
        pdf_fixtures.write_pdf(path, pages=1, image_bytes=24 << 20, compressed_images=False)
        with open(path, "rb") as f:
            body, ctype = multipart([("password", "lento")], [("pdf_file", "grande.pdf", f.read())])
    return (b"POST /encrypt HTTP/1.1\r\nHost: 127.0.0.1:5001\r\nContent-Type: %s\r\n"
            b"Content-Length: %d\r\n\r\n" % (ctype.encode(), len(body)) + body)


def served_connection_open(client):
    """Whether the program still holds the connection whose client is
    `client`, as the system's table of sockets shows it."""
    port = client.getsockname()[1]
    listed = subprocess.run(["ss", "-Htn", "state", "established",
                             "( sport = :%d and dport = :%d )" % (PORT, port)],
                            capture_output=True, text=True, check=True).stdout
    return bool(listed.strip())


def read_reply(client, pause=0.0):
    """The reply on `client` until the program closes it, read `pause`
    seconds apart 1 MB at a time: (whether its body came whole, the body
    received). A download comes in chunks, as the program writes it."""
    data = b""
    try:
        while True:
            chunk = client.recv(1 << 20, socket.MSG_WAITALL)
            if not chunk:
                break
            data += chunk
            time.sleep(pause)
    except ConnectionResetError:
        pass
    head, _, body = data.partition(b"\r\n\r\n")
    length = re.search(rb"\r\nContent-Length: (\d+)", head)
    if length:
        return len(body) == int(length.group(1)), body
    return dechunked(body)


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
        # (name, what is sent, the most seconds the connection may stay):
        # a head is due within 10 s of the connection, the next request
        # within 5 s of a reply.
        cases = [("nothing sent", b"", 20),
                 ("headers never end", b"GET / HTTP/1.1\r\nHost: 127.0.0.1:5001\r\n", 20),
                 ("kept alive after a reply",
                  b"GET /static/css/style.css HTTP/1.1\r\nHost: 127.0.0.1:5001\r\n\r\n", 15)]
        for name, sent, most in cases:
            with self.subTest(name):
                connected = time.monotonic()
                with socket.create_connection((HOST, PORT), timeout=90) as s:
                    s.sendall(sent)
                    received = read_until_closed(s)
                self.assertLess(time.monotonic() - connected, most)
                # The reply, if one was due, came whole before the close.
                if sent.endswith(b"\r\n\r\n"):
                    self.assertRegex(received, rb"^HTTP/1\.1 200")

    def test_download_never_read_ends_its_connection(self):
        with socket.create_connection((HOST, PORT), timeout=120) as client:
            client.sendall(download_request())
            # Nothing is read until the program has let the connection go.
            self.assertTrue(wait_for(lambda: not served_connection_open(client), timeout=120))
            whole, _ = read_reply(client)
        self.assertFalse(whole)
        self.page_loads()

    def test_download_read_slowly_comes_whole(self):
        # Read nothing for 20 s, then 1 MB every half second: far longer in
        # all than the 30 s without progress that end a connection.
        with socket.create_connection((HOST, PORT), timeout=120) as client:
            client.sendall(download_request())
            time.sleep(20)
            whole, body = read_reply(client, pause=0.5)
        self.assertTrue(whole)
        self.assertTrue(body.startswith(b"%PDF"))
        self.page_loads()

    def send(self, method, path, body, headers):
        if body == "form":
            self.dest = tempfile.mkdtemp(prefix="robust-hostile-")
            self.addCleanup(shutil.rmtree, self.dest, True)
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

    def test_pipelined_request_after_a_refusal_is_never_read_from_its_body(self):
        """The refused request and the next one come in one write. A body
        the refusal left unread ends the connection after the refusal,
        cleanly; a body that was read lets the page follow."""
        with open(self.program.resource("templates", "index.html"), "rb") as f:
            page_start = f.read(15)
        for method, path, extra, status in REFUSED:
            with self.subTest(method=method, path=path, headers=extra):
                body = b"{" + SMUGGLED if status == 400 else SMUGGLED
                headers = dict({"Host": "127.0.0.1:5001", "Content-Length": str(len(body))},
                               **extra)
                head = "%s %s HTTP/1.1\r\n" % (method, path) + "".join(
                    "%s: %s\r\n" % item for item in headers.items()) + "\r\n"
                with socket.create_connection((HOST, PORT), timeout=30) as s:
                    s.sendall(head.encode() + body + PAGE_REQUEST)
                    replies = read_replies(s)
                seen = [(r[0], r[1].get("content-type"), r[2][:60]) for r in replies]
                self.assertEqual(replies[0][0], status, seen)
                if status == 400:
                    self.assertEqual(len(replies), 2, seen)
                    self.assertEqual(replies[1][0], 200)
                    self.assertEqual(replies[1][2][:15], page_start)
                else:
                    self.assertEqual(len(replies), 1, seen)
                    self.assertEqual(replies[0][1].get("connection", "").lower(), "close")
                self.assert_nothing_changed()
        # The smuggled /shutdown would have ended it within half a second.
        time.sleep(1)
        self.assertIsNone(self.program.proc.poll())

    def test_own_page_is_served_with_its_origin(self):
        status, _, body = self.program.request(
            "POST", "/save_settings", b"{}", {"Content-Type": "application/json",
                                              "Origin": "http://127.0.0.1:5001",
                                              "Sec-Fetch-Site": "same-origin"})
        self.assertEqual((status, json.loads(body)["status"]), (200, "success"))
        os.remove(self.program.path("settings.json"))


if __name__ == "__main__":
    unittest.main()
