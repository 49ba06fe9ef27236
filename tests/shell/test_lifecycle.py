"""Start-up, the browser launch, shutdown and a port that is already taken."""

import json
import re
import shutil
import socket
import time
import unittest

from program import HOST, PORT, Program, wait_for

URL = re.compile(r"^http://127\.0\.0\.1:5001/\?r=(\d+)$")


class LifecycleTest(unittest.TestCase):
    def test_shutdown_answers_then_exits_zero(self):
        with Program() as program:
            status, _, body = program.request("POST", "/shutdown", b"")
            self.assertEqual(status, 200)
            self.assertEqual(json.loads(body), {"status": "success"})
            # The reply leaves before the end; the end follows on its own.
            self.assertIsNone(program.proc.poll())
            self.assertEqual(program.proc.wait(timeout=10), 0)

    def test_shutdown_without_body_or_length(self):
        with Program() as program:
            with socket.create_connection((HOST, PORT), timeout=10) as s:
                s.sendall(b"POST /shutdown HTTP/1.1\r\nHost: 127.0.0.1:5001\r\n\r\n")
                self.assertIn(b"200", s.recv(100))
            self.assertEqual(program.proc.wait(timeout=10), 0)

    def test_get_shutdown_keeps_running(self):
        with Program() as program:
            self.assertEqual(program.get("/shutdown")[0], 405)
            time.sleep(1.0)
            self.assertIsNone(program.proc.poll())
            self.assertEqual(program.get("/")[0], 200)

    def test_browser_asked_once_with_whole_seconds(self):
        before = int(time.time())
        with Program() as program:
            calls = wait_for(program.browser_calls)
            time.sleep(0.5)
            calls = program.browser_calls()
            self.assertEqual(len(calls), 1, calls)
            match = URL.match(calls[0])
            self.assertTrue(match, calls[0])
            self.assertGreaterEqual(int(match.group(1)), before)
            self.assertLessEqual(int(match.group(1)), int(time.time()))

    def test_listens_on_ipv4_loopback_only(self):
        with Program():
            with socket.socket(socket.AF_INET6) as s:
                s.settimeout(2)
                self.assertNotEqual(s.connect_ex(("::1", PORT)), 0)

    def test_port_taken_exits_nonzero_after_the_browser_was_asked(self):
        holder = socket.socket()
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind((HOST, PORT))
        holder.listen(1)
        program = Program(start=False)
        try:
            code = program.spawn().proc.wait(timeout=15)
            self.assertNotEqual(code, 0)
            self.assertTrue(program.stderr().strip())
            calls = wait_for(program.browser_calls, timeout=3)
            self.assertEqual(len(calls), 1, calls)
            self.assertTrue(URL.match(calls[0]))
        finally:
            holder.close()
            program.__exit__(None, None, None)

    def test_second_copy_exits_nonzero_and_the_first_alone_serves(self):
        with Program() as first:
            write_settings(first, "primo.example.it")
            second = Program(start=False)
            try:
                write_settings(second, "secondo.example.it")
                second.spawn()
                # Requests while the second copy still lives, then after it ended.
                pages = [first.get("/")[2] for _ in range(20)]
                code = second.proc.wait(timeout=15)
                pages += [first.get("/")[2] for _ in range(20)]
                self.assertNotEqual(code, 0)
                self.assertTrue(second.stderr().strip())
                calls = wait_for(second.browser_calls, timeout=3)
                self.assertEqual(len(calls), 1, calls)
                self.assertTrue(URL.match(calls[0]))
                for page in pages:
                    self.assertIn(b"primo.example.it", page)
                self.assertIsNone(first.proc.poll())
            finally:
                second.stop()
                shutil.rmtree(second.root, ignore_errors=True)


def write_settings(program, server):
    with open(program.path("settings.json"), "w") as f:
        json.dump({"smtp_server": server}, f)


if __name__ == "__main__":
    unittest.main()
