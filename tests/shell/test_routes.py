"""The route table, the generic replies, the reply headers and the request checks."""

import json
import os
import socket
import unittest
import urllib.parse

from program import HOST, PORT, WINDOWS, Program, header, not_on_windows

# The headers of every reply: no caching, and no guessing of content types.
NO_CACHE = {
    "Cache-Control": "no-cache, no-store, must-revalidate",
    "Pragma": "no-cache",
    "Expires": "0",
    "X-Content-Type-Options": "nosniff",
}


class RoutesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = Program()
        cls.program.__enter__()
        # A file beside static/ that no static path may reach, and a link to it
        # (the Windows executable's static/ is its own, unpacked at start).
        with open(cls.program.path("outside.txt"), "w") as f:
            f.write("outside")
        if not WINDOWS:
            os.symlink(cls.program.path("outside.txt"), cls.program.path("static", "link-out"))

    @classmethod
    def tearDownClass(cls):
        cls.program.__exit__(None, None, None)

    def assertNoCache(self, headers):
        for name, value in NO_CACHE.items():
            self.assertEqual(header(headers, name), [value], name)

    def test_method_and_status_table(self):
        cases = [
            ("GET", "/", 200),
            ("GET", "/?r=1766000000", 200),
            ("HEAD", "/", 200),
            ("GET", "/static/css/style.css", 200),
            ("GET", "/static/js/main.js", 200),
            ("GET", "/static/images/logo.png", 200),
            ("GET", "/nope", 404),
            ("GET", "/index.html", 404),
            ("POST", "/", 405),
            ("PUT", "/", 405),
            ("GET", "/shutdown", 405),
            ("DELETE", "/shutdown", 405),
            ("POST", "/static/css/style.css", 405),
            ("OPTIONS", "/", 204),
            ("OPTIONS", "/shutdown", 204),
        ]
        for method, path, status in cases:
            with self.subTest(method=method, path=path):
                got, headers, body = self.program.request(method, path)
                self.assertEqual(got, status)
                self.assertNoCache(headers)
                if method == "HEAD":
                    self.assertEqual(body, b"")

    def test_allow_header_on_405_and_options(self):
        for method in ("GET", "OPTIONS"):
            status, headers, _ = self.program.request(method, "/shutdown")
            self.assertEqual(header(headers, "Allow"), ["POST, OPTIONS"])
        status, headers, _ = self.program.request("PUT", "/")
        self.assertEqual(header(headers, "Allow"), ["GET, HEAD, OPTIONS"])

    def test_query_string_changes_nothing(self):
        _, _, plain = self.program.get("/")
        _, _, with_r = self.program.get("/?r=12345&x=%3Cscript%3E")
        self.assertEqual(plain, with_r)

    def test_page_reply(self):
        status, headers, body = self.program.get("/")
        self.assertEqual(header(headers, "Content-Type"), ["text/html; charset=utf-8"])
        csp = header(headers, "Content-Security-Policy")
        self.assertEqual(len(csp), 1)
        self.assertIn("script-src 'self'", csp[0])
        self.assertNotIn("unsafe-inline", csp[0])
        body.decode("utf-8")

    def test_static_content_types(self):
        for path, ctype in [("css/style.css", "text/css; charset=utf-8"),
                            ("js/main.js", "text/javascript; charset=utf-8"),
                            ("images/logo.png", "image/png")]:
            _, headers, body = self.program.get("/static/" + path)
            self.assertEqual(header(headers, "Content-Type"), [ctype])
            with open(self.program.resource("static", path), "rb") as f:
                self.assertEqual(body, f.read())

    def test_paths_leaving_static_are_404(self):
        paths = [
            "/static/../outside.txt",
            "/static/%2e%2e/outside.txt",
            "/static/%2E%2E%2Foutside.txt",
            "/static/css/../../outside.txt",
            "/static/..%5Coutside.txt",
            "/static/css%5C..%5C..%5Coutside.txt",
            "/static//etc/passwd",
            "/static/%2Fetc%2Fpasswd",
            "/static/link-out",
            "/static/css",
            "/static/css/",
            "/static/",
            "/static/missing.js",
            "/static/css/style.css%00.png",
        ]
        for path in paths:
            with self.subTest(path=path):
                status, headers, body = self.program.get(path)
                self.assertEqual(status, 404)
                self.assertNotIn(b"outside", body)
                self.assertNoCache(headers)

    def test_foreign_host_is_refused(self):
        for host in ["evil.example:5001", "evil.example", "127.0.0.1", "[::1]:5001", "localhost:80"]:
            with self.subTest(host=host):
                status, headers, _ = self.program.get("/", headers={"Host": host})
                self.assertEqual(status, 403)
                self.assertNoCache(headers)
        self.assertEqual(self.program.get("/", headers={"Host": "localhost:5001"})[0], 200)

    def test_cross_site_post_is_refused_before_the_handler(self):
        for hdrs in [{"Origin": "http://evil.example"},
                     {"Origin": "null"},
                     {"Sec-Fetch-Site": "cross-site"},
                     {"Sec-Fetch-Site": "same-site"}]:
            with self.subTest(headers=hdrs):
                status, headers, _ = self.program.request("POST", "/shutdown", b"", hdrs)
                self.assertEqual(status, 403)
                self.assertNoCache(headers)
        # The program is still running: none of the refused shutdowns ran.
        self.assertEqual(self.program.get("/")[0], 200)
        self.assertIsNone(self.program.proc.poll())

    def test_oversized_request_line_and_headers(self):
        cases = [
            b"GET /" + b"a" * 100000 + b" HTTP/1.1\r\nHost: 127.0.0.1:5001\r\n\r\n",
            b"GET / HTTP/1.1\r\nHost: 127.0.0.1:5001\r\nX-Big: " + b"b" * 100000 + b"\r\n\r\n",
            b"GET / HTTP/1.1\r\nHost: 127.0.0.1:5001\r\n"
            + b"".join(b"X-%d: v\r\n" % i for i in range(500)) + b"\r\n",
            b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03garbage\r\n\r\n",
        ]
        for raw in cases:
            with self.subTest(start=raw[:20]):
                with socket.create_connection((HOST, PORT), timeout=10) as s:
                    try:
                        s.sendall(raw)
                        reply = s.recv(1000)
                    except ConnectionResetError:
                        reply = b""
                self.assertRegex(reply, rb"^HTTP/1\.[01] 400")
                for name, value in NO_CACHE.items():
                    self.assertIn(("\r\n%s: %s\r\n" % (name, value)).encode(), reply)
                self.assertEqual(self.program.get("/")[0], 200)

    def test_check_folder_answers_only_for_an_absolute_existing_folder(self):
        folder = os.path.join(self.program.root, "cartella è qui")
        os.makedirs(os.path.join(folder, "sotto"))
        a_file = self.program.path("outside.txt")
        # A relative folder that exists beside the program's working directory
        # is still no folder: the working directory plays no part.
        os.makedirs(os.path.join(self.program.cwd, "sotto"), exist_ok=True)
        quote = urllib.parse.quote
        cases = [
            ("?path=" + quote(folder), True),
            ("?path=" + quote(folder + os.sep), True),
            ("?path=" + quote(os.path.join(folder, "sotto")), True),
            ("?path=" + quote(os.path.join(folder, "manca")), False),
            ("?path=" + quote(a_file), False),
            ("?path=" + quote(a_file + "/sotto"), False),
            ("?path=.", False),
            ("?path=sotto", False),
            ("?path=" + quote("./sotto"), False),
            ("?path=", False),
            ("", False),
            ("?path=" + quote(folder) + "%00x", False),
            ("?path=%ZZ", False),
            ("?altro=" + quote(folder), False),
        ]
        for query, is_folder in cases:
            with self.subTest(query=query):
                status, headers, body = self.program.get("/check_folder" + query)
                self.assertEqual(status, 200)
                self.assertEqual(header(headers, "Content-Type")[0].split(";")[0], "application/json")
                self.assertNoCache(headers)
                self.assertEqual(json.loads(body), {"is_folder": is_folder})
        self.assertEqual(self.program.request("POST", "/check_folder", b"")[0], 405)

    def test_check_folder_is_refused_to_other_sites(self):
        for hdrs in [{"Origin": "http://evil.example"}, {"Sec-Fetch-Site": "cross-site"}]:
            with self.subTest(headers=hdrs):
                status, _, body = self.program.get("/check_folder?path=%2F", headers=hdrs)
                self.assertEqual(status, 403)
                self.assertNotIn(b"is_folder", body)
        status, _, body = self.program.get("/check_folder?path=%2F", headers={"Sec-Fetch-Site": "same-origin"})
        self.assertEqual((status, json.loads(body)), (200, {"is_folder": True}))


@not_on_windows("its templates are inside it, none can go missing")
class GenericErrorTest(unittest.TestCase):
    def test_missing_template_is_generic_500_with_headers(self):
        with Program() as program:
            os.remove(program.path("templates", "index.html"))
            status, headers, body = program.get("/")
            self.assertEqual(status, 500)
            for name, value in NO_CACHE.items():
                self.assertEqual(header(headers, name), [value], name)
            self.assertNotIn(b"index.html", body)
            self.assertNotIn(b"template", body)
            # the service goes on
            self.assertEqual(program.get("/static/css/style.css")[0], 200)


if __name__ == "__main__":
    unittest.main()
