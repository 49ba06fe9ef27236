"""Runs the built program the way a user's machine would, for integration tests.

The program listens on the fixed port 5001 and keeps its files beside its
executable, so every test run gets a fresh folder holding a copy of the
executable with its templates/ and static/, started from another working
directory. A recording `xdg-open` stands first on PATH, so no real browser
is ever opened and tests can read which URL was asked for.

PROGRAM names the executable. PROGRAM_LAUNCHER, when set, is the command
that runs it (`wine` for the Windows executable, whose templates and static
files travel inside it, so the copy is the executable alone). Tests that
cannot apply to the Windows executable say why through `not_on_windows`.
"""

import getpass
import http.client
import json
import os
import shlex
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import uuid

PORT = 5001
HOST = "127.0.0.1"
HOST_HEADER = "127.0.0.1:5001"


LAUNCHER = shlex.split(os.environ.get("PROGRAM_LAUNCHER", ""))
WINDOWS = bool(LAUNCHER)
# The line end of the files the program writes.
NEWLINE = "\r\n" if WINDOWS else "\n"
# What the program needs beside itself.
RESOURCES = [] if WINDOWS else ["templates", "static"]
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def not_on_windows(reason):
    """Skips a test or class when the program is the Windows executable."""
    return unittest.skipIf(WINDOWS, "Windows executable: " + reason)


def wine_user_folder(*parts):
    """A folder of the Wine prefix's user profile, as a Linux path: its
    %LOCALAPPDATA% is "AppData", "Local", its %TEMP% "Temp"."""
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", getpass.getuser(), *parts)


def wine_local_appdata():
    """%LOCALAPPDATA% of the Wine prefix, as a Linux path."""
    return wine_user_folder("AppData", "Local")


def new_wine_session():
    """Ends the Wine server and all it runs, so that the next program starts
    a new one: the desktop of an earlier program started without a display
    would otherwise take the next program's windows."""
    if WINDOWS:
        subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL)


def _source_program():
    return os.environ["PROGRAM"]


def port_is_free():
    with socket.socket() as s:
        try:
            s.connect((HOST, PORT))
        except OSError:
            return True
        return False


def wait_for(predicate, timeout=10.0):
    """The first truthy value of `predicate`, polled until `timeout`; then its last."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return predicate()


def wait_port_free(timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if port_is_free():
            return
        time.sleep(0.05)
    raise RuntimeError("port 5001 is still taken")


class Program:
    """A copy of the program in a temporary folder, started and stopped by `with`."""

    def __init__(self, env=None, start=True, folder="app"):
        self.root = tempfile.mkdtemp(prefix="proteggipdf-")
        self.base_dir = os.path.join(self.root, folder)
        self.cwd = os.path.join(self.root, "cwd")
        self.bin_dir = os.path.join(self.root, "bin")
        self.browser_log = os.path.join(self.root, "xdg-open.log")
        os.makedirs(self.cwd)
        os.makedirs(self.bin_dir)
        self._copy_program()
        self._write_fake_browser()
        self.extra_env = env or {}
        self.proc = None
        self.stderr_path = os.path.join(self.root, "stderr.log")
        self._start = start

    def _copy_program(self):
        src = _source_program()
        src_dir = os.path.dirname(src)
        os.makedirs(self.base_dir)
        self.exe = os.path.join(self.base_dir, os.path.basename(src))
        shutil.copy2(src, self.exe)
        for folder in RESOURCES:
            shutil.copytree(os.path.join(src_dir, folder),
                            os.path.join(self.base_dir, folder))

    def _write_fake_browser(self):
        path = os.path.join(self.bin_dir, "xdg-open")
        with open(path, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % self.browser_log)
        os.chmod(path, 0o755)

    def env(self):
        env = dict(os.environ)
        env.pop("PROGRAM", None)
        env.pop("PROGRAM_LAUNCHER", None)
        env["PATH"] = self.bin_dir + os.pathsep + env.get("PATH", "")
        env.update(self.extra_env)
        return env

    def command(self):
        return LAUNCHER + [self.exe]

    def start(self, wait=True):
        wait_port_free()
        self.spawn()
        if wait:
            self.wait_listening()
        return self

    def spawn(self):
        """Starts the program whether or not port 5001 is free."""
        self.stderr_file = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(self.command(), cwd=self.cwd, env=self.env(),
                                     stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL,
                                     stderr=self.stderr_file)
        return self

    def wait_listening(self, timeout=30.0 if WINDOWS else 10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("program ended at start: %s" % self.stderr())
            if not port_is_free():
                return
            time.sleep(0.02)
        raise RuntimeError("program did not start listening")

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def log(self):
        """The program's log: its stderr, or the Windows program's log file
        (of every program run in the Wine prefix)."""
        if not WINDOWS:
            return self.stderr()
        try:
            with open(os.path.join(wine_local_appdata(), "ProteggiPDF", "proteggipdf.log"),
                      "rb") as f:
                return f.read().decode("utf-8")
        except FileNotFoundError:
            return ""

    def browser_calls(self):
        try:
            with open(self.browser_log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc:
            self.stderr_file.close()
            report = sanitizer_report(self.stderr())
            if report:
                raise AssertionError("sanitizer report:\n" + report)

    def __enter__(self):
        if self._start:
            self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        wait_port_free()
        shutil.rmtree(self.root, ignore_errors=True)

    # --- requests ---------------------------------------------------------

    def request(self, method, path, body=None, headers=None, timeout=120):
        """Sends one request; returns (status, headers as a list of pairs, body bytes)."""
        conn = http.client.HTTPConnection(HOST, PORT, timeout=timeout)
        try:
            conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            hdrs = {"Host": HOST_HEADER}
            hdrs.update(headers or {})
            if body is not None and "Content-Length" not in hdrs:
                hdrs["Content-Length"] = str(len(body))
            for k, v in hdrs.items():
                if v is not None:
                    conn.putheader(k, v)
            conn.endheaders()
            if body is not None:
                conn.send(body)
            resp = conn.getresponse()
            data = resp.read()
            return resp.status, resp.getheaders(), data
        finally:
            conn.close()

    def get(self, path, headers=None):
        return self.request("GET", path, headers=headers)

    def post_json(self, path, value, headers=None):
        hdrs = {"Content-Type": "application/json"}
        hdrs.update(headers or {})
        return self.request("POST", path, json.dumps(value).encode(), hdrs)

    def post_form(self, path, fields=(), files=(), headers=None):
        body, content_type = multipart(fields, files)
        hdrs = {"Content-Type": content_type}
        hdrs.update(headers or {})
        return self.request("POST", path, body, hdrs)

    def path(self, *parts):
        """A path inside base_dir."""
        return os.path.join(self.base_dir, *parts)

    def resource(self, *parts):
        """The file the program serves from its resources, as built."""
        if WINDOWS:
            return os.path.join(SOURCE_DIR, *parts)
        return self.path(*parts)


SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "ThreadSanitizer:")


def sanitizer_report(stderr):
    """The part of the program's stderr from the first sanitizer report on."""
    starts = [stderr.find(m) for m in SANITIZER_MARKS if m in stderr]
    return stderr[min(starts):] if starts else ""


def header(headers, name):
    """All values of header `name` in a (name, value) list."""
    return [v for k, v in headers if k.lower() == name.lower()]


def dechunked(data):
    """A body as HTTP chunks carry it: (whether its last chunk came, the
    bytes of the chunks that came whole)."""
    pieces = []
    at = 0
    while True:
        line_end = data.find(b"\r\n", at)
        if line_end < 0:
            return False, b"".join(pieces)
        size = int(data[at:line_end].split(b";")[0], 16)
        start = line_end + 2
        if size == 0:
            return data.startswith(b"\r\n", start), b"".join(pieces)
        if data[start + size:start + size + 2] != b"\r\n":
            return False, b"".join(pieces)
        pieces.append(data[start:start + size])
        at = start + size + 2


def multipart(fields=(), files=()):
    """A multipart/form-data body.

    fields: (name, text) pairs. files: (name, filename, bytes) triples; the
    file name goes into the Content-Disposition exactly as given (backslashes
    included), as browsers send it.
    """
    boundary = "----proteggipdf" + uuid.uuid4().hex
    out = bytearray()
    for name, value in fields:
        out += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n"
                % (boundary, name)).encode()
        out += value.encode() if isinstance(value, str) else value
        out += b"\r\n"
    for name, filename, data in files:
        out += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"; "
                "filename=\"%s\"\r\nContent-Type: application/pdf\r\n\r\n"
                % (boundary, name, filename)).encode()
        out += data
        out += b"\r\n"
    out += ("--%s--\r\n" % boundary).encode()
    return bytes(out), "multipart/form-data; boundary=" + boundary
