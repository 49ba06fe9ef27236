"""Benchmark of POST /encrypt against the qpdf command.

Protects generated PDFs of 1, 200 and 5,000 pages and of about 100 MB (images
stored compressed, and once raw) through the running program, and the same files with
`qpdf --encrypt U O 256`, alternately for several rounds, and reports the
median times, their ratio, and the resident memory of the server when idle
and at its peak for each file (a fresh server for each file).

Run it inside its own network namespace (it starts the program on port 5001):
    scripts/isolated /usr/bin/python3 bench/protect_bench.py build/proteggipdf [rounds]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "protect"))

import pdf_fixtures  # noqa: E402
from program import Program, multipart  # noqa: E402

PASSWORD = "Segreta 123"


def make_files(folder):
    files = [
        ("1 pagina", pdf_fixtures.write_pdf(os.path.join(folder, "p1.pdf"), pages=1)),
        ("200 pagine", pdf_fixtures.write_pdf(os.path.join(folder, "p200.pdf"), pages=200)),
        ("5000 pagine", pdf_fixtures.write_pdf(os.path.join(folder, "p5000.pdf"), pages=5000)),
        ("~100 MB", pdf_fixtures.write_pdf(os.path.join(folder, "big.pdf"), pages=20,
                                           image_bytes=5 * 1024 * 1024)),
        # Raw images: both sides spend nearly all their time compressing them.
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


def time_encrypt(program, body, content_type):
    start = time.perf_counter()
    status, headers, data = program.request("POST", "/encrypt", body,
                                            {"Content-Type": content_type}, timeout=600)
    elapsed = time.perf_counter() - start
    if status != 200 or not data.startswith(b"%PDF"):
        raise RuntimeError("POST /encrypt answered %d: %r" % (status, data[:200]))
    return elapsed


def time_qpdf(source, target):
    start = time.perf_counter()
    subprocess.run(["qpdf", "--encrypt", PASSWORD, PASSWORD, "256", "--", source, target],
                   check=True)
    return time.perf_counter() - start


def bench_file(label, path, rounds):
    """Times one file both ways, alternately; the server is fresh for each file
    so that its peak memory is this file's own."""
    with open(path, "rb") as f:
        content = f.read()
    body, content_type = multipart([("password", PASSWORD)],
                                   [("pdf_file", os.path.basename(path), content)])
    target = path + ".qpdf-out.pdf"
    ours, theirs, peaks = [], [], []
    with Program() as program:
        pid = program.proc.pid
        idle = status_kib(pid, "VmRSS") * 1024
        time_encrypt(program, body, content_type)  # warm-up
        time_qpdf(path, target)
        for _ in range(rounds):
            time.sleep(0.3)  # lets the previous request's thread free its reply
            reset_peak(pid)
            ours.append(time_encrypt(program, body, content_type))
            peaks.append(status_kib(pid, "VmHWM") * 1024)
            theirs.append(time_qpdf(path, target))
    os.remove(target)
    ours_median = statistics.median(ours)
    theirs_median = statistics.median(theirs)
    size = len(content)
    print("%-12s %9.2f %11.4f %11.4f %6.2f %8.1f %8.1f %9.2f" % (
        label, size / 1e6, ours_median, theirs_median, ours_median / theirs_median,
        idle / 1e6, max(peaks) / 1e6, max(peaks) / size), flush=True)


def main():
    os.environ.setdefault("PROGRAM", os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                                                     else "build/proteggipdf"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    work = tempfile.mkdtemp(prefix="protect-bench-")
    try:
        files = make_files(work)
        print("%-12s %9s %11s %11s %6s %8s %8s %9s" % (
            "file", "size MB", "/encrypt s", "qpdf s", "ratio", "idle MB", "peak MB",
            "peak/size"))
        for label, path in files:
            bench_file(label, path, rounds)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
