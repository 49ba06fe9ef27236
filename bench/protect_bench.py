"""Benchmark of POST /encrypt against the qpdf command and the in-process floor.

Protects generated PDFs of 1, 200 and 5,000 pages and of about 100 MB (images
stored compressed, and once raw) three ways, alternately for several rounds:
through the running program, with `qpdf --encrypt U O 256`, and with
protect_floor, which runs the program's own protect step on the file already
in memory (no HTTP: the least a request can cost). When MuPDF's `mutool` is
installed, `mutool clean -E aes-256` protects each file too, as a second
reference (nothing of it is linked into the program). Reports the median
times, /encrypt against each of the others, and the resident memory of the server
when idle and at its peak for each file (a fresh server for each file): the
peak as a multiple of the file (peak/size), and the peak's rise over the idle
server as one (rise/size), the memory that the request itself took. A last
row protects the ~100 MB file with the copy saved into a folder and mailed
to a local Postfix (tests/mail/postfix_server.py, over STARTTLS, login
through Dovecot): its time includes the save and the mail, its peak what the mail step holds.
Postfix delivers each message after the reply, so the row waits for its
queue to empty before timing anything else. Without root, postfix or
dovecot the row is left out.
Before each timed operation, memory is backed for it (back_free_memory), so
that a virtual machine's host does not make one column pay for taking back
free memory that another column did not.

With "load", instead: 8 clients protect the 200-page file at once for 20 s,
then 8 parallel qpdf commands (and mutool commands, when installed) do the
same work; requests per second and the 99th-percentile time of each.

Run it inside its own network namespace (it starts the program on port 5001):
    scripts/isolated /usr/bin/python3 bench/protect_bench.py build/proteggipdf [rounds]
    scripts/isolated /usr/bin/python3 bench/protect_bench.py build/proteggipdf load
"""

import http.client
import json
import mmap
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "protect"))

sys.path.insert(0, os.path.join(HERE, "..", "tests", "mail"))

import pdf_fixtures  # noqa: E402
from mail_fixture import account, certificates  # noqa: E402
from postfix_server import DOMAIN, PASSWORD as MAIL_PASSWORD, STARTTLS_PORT, USER  # noqa: E402
from postfix_server import PostfixServer  # noqa: E402
from program import HOST, HOST_HEADER, PORT, Program, multipart  # noqa: E402

PASSWORD = "Segreta 123"
MUTOOL = shutil.which("mutool")
CLIENTS = 8
LOAD_SECONDS = 20


def make_files(folder):
    files = [
        ("1 pagina", pdf_fixtures.write_pdf(os.path.join(folder, "p1.pdf"), pages=1)),
        ("200 pagine", pdf_fixtures.write_pdf(os.path.join(folder, "p200.pdf"), pages=200)),
        ("5000 pagine", pdf_fixtures.write_pdf(os.path.join(folder, "p5000.pdf"), pages=5000)),
        ("~100 MB", pdf_fixtures.write_pdf(os.path.join(folder, "big.pdf"), pages=20,
                                           image_bytes=5 * 1024 * 1024)),
        # Raw images: the qpdf command spends nearly all its time compressing them.
        ("~100 MB raw", pdf_fixtures.write_pdf(os.path.join(folder, "raw.pdf"), pages=20,
                                               image_bytes=5 * 1024 * 1024,
                                               compressed_images=False)),
    ]
    return files


def status_kib(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise KeyError(key)


def reset_peak(pid):
    # "5" resets the peak resident set size (VmHWM) to the current one.
    with open("/proc/%d/clear_refs" % pid, "w") as f:
        f.write("5")


def back_free_memory(size):
    """Takes `size` bytes in 2 MB pages, touches them and gives them back.

    A virtual machine's host may take back memory that stays free in the
    guest for a few seconds (free page reporting); the next use of it then
    waits for the host. Measured here: 200 MB of fresh memory costs 0.025 s
    when it was freed a moment before and 0.11-0.20 s when it was freed 3 s
    before. The three columns would pay that unevenly (the server takes
    fresh memory for the upload and the output, the floor only for the
    output), so before each timed operation the kernel is handed back
    pages just backed, as every page is on a machine without such a host."""
    pages = mmap.mmap(-1, size, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
    pages.madvise(mmap.MADV_HUGEPAGE)
    for offset in range(0, size, 2 << 20):
        pages[offset] = 1
    pages.close()


def post_encrypt(body, content_type, sink):
    """One POST /encrypt on a connection of its own; returns the seconds it took.
    The reply is read into `sink`, a buffer used again and again, so the
    client's own page faults do not count as the server's time."""
    start = time.perf_counter()
    conn = http.client.HTTPConnection(HOST, PORT, timeout=600)
    try:
        conn.request("POST", "/encrypt", body, {"Host": HOST_HEADER,
                                                "Content-Type": content_type})
        resp = conn.getresponse()
        # The download comes in chunks, as the program writes it (an
        # incomplete one raises IncompleteRead).
        view = memoryview(sink)
        got = 0
        while got < len(sink):
            piece = resp.readinto(view[got:])
            if piece == 0:
                break
            got += piece
        if got == len(sink):
            raise RuntimeError("reply larger than the client's buffer")
    finally:
        conn.close()
    elapsed = time.perf_counter() - start
    if resp.status != 200 or sink[:4] != b"%PDF":
        raise RuntimeError("POST /encrypt answered %d: %r" % (resp.status, bytes(sink[:200])))
    return elapsed


def reply_sink(body):
    return bytearray(2 * len(body) + (1 << 20))


def time_qpdf(source, target):
    start = time.perf_counter()
    subprocess.run(["qpdf", "--encrypt", PASSWORD, PASSWORD, "256", "--", source, target],
                   check=True)
    return time.perf_counter() - start


def time_mutool(source, target):
    start = time.perf_counter()
    subprocess.run([MUTOOL, "clean", "-E", "aes-256", "-U", PASSWORD, "-O", PASSWORD,
                    source, target], check=True)
    return time.perf_counter() - start


def floor_program(program):
    return os.path.join(os.path.dirname(program), "bench", "protect_floor")


class Floor:
    """protect_floor on one file: the file is loaded once, each run protects it."""

    def __init__(self, path):
        self.proc = subprocess.Popen([floor_program(os.environ["PROGRAM"]), path],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run(self):
        self.proc.stdin.write(PASSWORD + "\n")
        self.proc.stdin.flush()
        seconds, _size = self.proc.stdout.readline().split()
        return float(seconds)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


class LargePostfix(PostfixServer):
    """The tests' Postfix, delivering messages of any size: its virtual
    delivery agent stops with a configuration error while
    virtual_mailbox_limit (51,200,000 bytes unless told; 0 for none) is
    below message_size_limit."""

    def _configure(self):
        dovecot_conf = super()._configure()
        with open(os.path.join(self.dir, "config", "main.cf"), "a") as f:
            f.write("virtual_mailbox_limit = 0\n")
        return dovecot_conf


class SaveAndMail:
    """A folder to save into and a local Postfix to mail to, with the form
    fields and the program's settings and environment that use them."""

    def __init__(self, folder):
        self.folder = folder
        self.certs = certificates()
        # Far above the ~140 MB message that the ~100 MB file makes.
        self.server = LargePostfix(self.certs.localhost, size_limit=1 << 30)

    @staticmethod
    def available():
        return os.geteuid() == 0 and bool(shutil.which("postfix") and shutil.which("dovecot"))

    def __enter__(self):
        self.server.__enter__()
        return self

    def __exit__(self, *exc):
        self.server.__exit__(*exc)

    def fields(self):
        return [("save_local", "true"), ("dest_folder", self.folder), ("send_email", "true"),
                ("recipient", "anna@" + DOMAIN)]

    def start(self, program):
        program.extra_env["SSL_CERT_FILE"] = self.certs.ca
        program.start()
        with open(program.path("settings.json"), "w") as f:
            json.dump(account(STARTTLS_PORT, smtp_user=USER, smtp_pass=MAIL_PASSWORD,
                              send_password_email=False), f)

    def settle(self):
        """Waits for the delivery of what was mailed, and drops it."""
        self.server.settle(120)
        self.server.clear_mailboxes()


def bench_file(label, path, rounds, save_and_mail=None):
    """Times one file three ways (four with mutool), alternately; the server
    is fresh for each file so that its peak memory is this file's own."""
    with open(path, "rb") as f:
        content = f.read()
    fields = [("password", PASSWORD)] + (save_and_mail.fields() if save_and_mail else [])
    body, content_type = multipart(fields, [("pdf_file", os.path.basename(path), content)])
    target = path + ".qpdf-out.pdf"
    sink = reply_sink(body)
    ours, theirs, mutools, floors, peaks = [], [], [], [], []
    backed = 8 * len(body)  # more than any of the others takes anew
    floor = Floor(path)
    with Program(start=save_and_mail is None) as program:
        if save_and_mail:
            save_and_mail.start(program)
        pid = program.proc.pid
        idle = status_kib(pid, "VmRSS") * 1024
        post_encrypt(body, content_type, sink)  # warm-up
        if save_and_mail:
            save_and_mail.settle()
        time_qpdf(path, target)
        if MUTOOL:
            time_mutool(path, target)
        floor.run()
        for _ in range(rounds):
            time.sleep(0.3)  # lets the previous request's thread free its reply
            back_free_memory(backed)
            reset_peak(pid)
            ours.append(post_encrypt(body, content_type, sink))
            peaks.append(status_kib(pid, "VmHWM") * 1024)
            if save_and_mail:
                save_and_mail.settle()
            back_free_memory(backed)
            theirs.append(time_qpdf(path, target))
            back_free_memory(backed)
            if MUTOOL:
                mutools.append(time_mutool(path, target))
                back_free_memory(backed)
            floors.append(floor.run())
    floor.close()
    os.remove(target)
    ours_median = statistics.median(ours)
    theirs_median = statistics.median(theirs)
    floor_median = statistics.median(floors)
    size = len(content)
    mutool_time = mutool_ratio = ""
    if MUTOOL:
        mutool_median = statistics.median(mutools)
        mutool_time = " %9.4f" % mutool_median
        mutool_ratio = " %10.2f" % (ours_median / mutool_median)
    print("%-12s %8.2f %10.4f %9.4f%s %9.4f %9.2f%s %10.2f %8.1f %8.1f %9.2f %9.2f" % (
        label, size / 1e6, ours_median, theirs_median, mutool_time, floor_median,
        ours_median / theirs_median, mutool_ratio, ours_median / floor_median,
        idle / 1e6, max(peaks) / 1e6, max(peaks) / size, (max(peaks) - idle) / size),
        flush=True)


def encrypt_loop(body, content_type, until):
    """A client's share of the load: requests one after the other until `until`."""
    times = []
    sink = reply_sink(body)
    while time.time() < until:
        times.append(post_encrypt(body, content_type, sink))
    return times


def command_loop(command, source, folder, until):
    """One command (time_qpdf or time_mutool) again and again until `until`."""
    times = []
    target = os.path.join(folder, "out-%d.pdf" % threading.get_ident())
    while time.time() < until:
        times.append(command(source, target))
    return times


def load_line(label, runs, seconds):
    times = sorted(t for run in runs for t in run)
    p99 = times[min(len(times) - 1, int(0.99 * len(times)))]
    print("%-22s %8d %10.1f %9.4f %9.4f" % (label, len(times), len(times) / seconds,
                                           statistics.median(times), p99), flush=True)


def bench_load(folder):
    """CLIENTS at once for LOAD_SECONDS: the program, then the qpdf command
    (and the mutool command)."""
    path = pdf_fixtures.write_pdf(os.path.join(folder, "p200.pdf"), pages=200)
    with open(path, "rb") as f:
        body, content_type = multipart([("password", PASSWORD)],
                                       [("pdf_file", "p200.pdf", f.read())])
    print("%-22s %8s %10s %9s %9s" % ("200 pagine, %d at once" % CLIENTS, "requests",
                                      "per s", "median s", "p99 s"))
    with Program():
        post_encrypt(body, content_type, reply_sink(body))  # warm-up
        # Client processes, so that the clients do not share one interpreter.
        with ProcessPoolExecutor(CLIENTS) as pool:
            until = time.time() + LOAD_SECONDS
            runs = list(pool.map(encrypt_loop, [body] * CLIENTS, [content_type] * CLIENTS,
                                 [until] * CLIENTS))
    load_line("POST /encrypt", runs, LOAD_SECONDS)
    commands = [("qpdf --encrypt", time_qpdf)]
    if MUTOOL:
        commands.append(("mutool clean -E", time_mutool))
    for label, command in commands:
        with ThreadPoolExecutor(CLIENTS) as pool:
            until = time.time() + LOAD_SECONDS
            runs = list(pool.map(command_loop, [command] * CLIENTS, [path] * CLIENTS,
                                 [folder] * CLIENTS, [until] * CLIENTS))
        load_line(label, runs, LOAD_SECONDS)


def main():
    os.environ.setdefault("PROGRAM", os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                                                     else "build/proteggipdf"))
    mode = sys.argv[2] if len(sys.argv) > 2 else "5"
    work = tempfile.mkdtemp(prefix="protect-bench-")
    try:
        if mode == "load":
            bench_load(work)
            return
        rounds = int(mode)
        files = make_files(work)
        mutool_time = " %9s" % "mutool s" if MUTOOL else ""
        mutool_ratio = " %10s" % "enc/mutool" if MUTOOL else ""
        print("%-12s %8s %10s %9s%s %9s %9s%s %10s %8s %8s %9s %9s" % (
            "file", "size MB", "/encrypt s", "qpdf s", mutool_time, "floor s", "enc/qpdf",
            mutool_ratio, "enc/floor", "idle MB", "peak MB", "peak/size", "rise/size"))
        for label, path in files:
            bench_file(label, path, rounds)
        if not SaveAndMail.available():
            print("~100 MB s+m  left out: Postfix needs root, postfix and dovecot")
            return
        folder = os.path.join(work, "salvati")
        os.mkdir(folder)
        with SaveAndMail(folder) as save_and_mail:
            bench_file("~100 MB s+m", dict(files)["~100 MB"], rounds, save_and_mail)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
