"""Peak memory of the program for one 100 MB upload, against 2.15 x its size.

Starts a fresh program, protects a PDF of about 100 MB (images stored raw,
so the protected copy is as large as the upload), and reports the rise of
the server's peak resident memory (VmHWM) over its idle peak, as a multiple
of the upload's size. The download is sent while it is written, so the
program holds the upload and qpdf's working memory, never the whole copy.
Beside it, the rise of bench/protect_floor protecting
the same file already in memory: what the PDF library needs beside the
upload it reads (the protected copy, and qpdf's writer holding each stream
once more while it encrypts it, about 2.5 times the largest stream), so that
the program's own share shows. Exits 1 when the multiple exceeds the target.

Run it inside its own network namespace (it starts the program on port 5001):
    scripts/isolated /usr/bin/python3 bench/memory_upload.py build/proteggipdf [MB]
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "protect"))

import pdf_fixtures  # noqa: E402
from program import Program  # noqa: E402

# What the design allows at most: the upload and a whole protected copy.
TARGET = 2.15


def status_bytes(pid, field):
    """A memory figure of /proc/PID/status (VmHWM: the peak, VmRSS: now)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no %s for %d" % (field, pid))


def floor_rise(program_path, path, size):
    """The rise of protect_floor's peak over its resident memory once it
    holds the file: the protect step alone, on the file already in memory."""
    floor = os.path.join(os.path.dirname(os.path.abspath(program_path)), "bench", "protect_floor")
    proc = subprocess.Popen([floor, path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    try:
        while status_bytes(proc.pid, "VmRSS") < size:  # still reading the file
            time.sleep(0.05)
        before = status_bytes(proc.pid, "VmRSS")
        proc.stdin.write("p\n")
        proc.stdin.flush()
        proc.stdout.readline()
        return status_bytes(proc.pid, "VmHWM") - before
    finally:
        proc.stdin.close()
        proc.wait()


def main(program_path, megabytes):
    os.environ["PROGRAM"] = os.path.abspath(program_path)
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "grande.pdf")
        pdf_fixtures.write_pdf(path, pages=10, image_bytes=megabytes * 100_000,
                               compressed_images=False)
        with open(path, "rb") as f:
            upload = f.read()
        with Program() as program:
            program.get("/")
            idle = status_bytes(program.proc.pid, "VmHWM")
            status, _, body = program.post_form("/encrypt", [("password", "p")],
                                                [("pdf_file", "grande.pdf", upload)])
            peak = status_bytes(program.proc.pid, "VmHWM")
        if status != 200:
            raise SystemExit("protect failed: %d %r" % (status, body[:200]))
        floor = floor_rise(program_path, path, len(upload))
    ratio = (peak - idle) / len(upload)
    print("upload %.1f MB, download %.1f MB, idle peak %.1f MB, peak %.1f MB, "
          "rise %.2f x upload (target %.2f x); the protect step alone rises %.2f x"
          % (len(upload) / 1e6, len(body) / 1e6, idle / 1e6, peak / 1e6, ratio, TARGET,
             floor / len(upload)))
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100))
