"""Benchmark of the page beside many slow clients.

Opens SLOW connections (500 unless told otherwise) that each send a request
line and then one header line every 8 s, never the end of the head, and
open a new connection whenever the program closes one; they run in a
process of their own, so that they take no time from the measuring one.
While they are open, GET / is sent again and again for 60 s, each time on a
new connection, as a browser's first load of the page would; reports how
many requests were timed, their median, 99th percentile and slowest time,
how many slow connections the program closed meanwhile, and the same
figures for GET / with no slow client, first.

Run it inside its own network namespace (it starts the program on port 5001):
    scripts/isolated /usr/bin/python3 bench/slow_clients.py build/proteggipdf [slow]
"""

import http.client
import multiprocessing
import os
import selectors
import socket
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

from program import HOST, HOST_HEADER, PORT, Program  # noqa: E402

LINE_EVERY = 8.0
MEASURE_SECONDS = 60
PAUSE = 0.05  # between two timed requests


def slow_clients(count, ready, stop, closed):
    """Keeps `count` slow connections open until `stop`; counts in `closed`
    the connections that the program ended."""
    selector = selectors.DefaultSelector()
    next_line = {}

    def connect(offset):
        s = socket.create_connection((HOST, PORT))
        s.setblocking(False)
        s.send(b"GET / HTTP/1.1\r\nHost: " + HOST_HEADER.encode() + b"\r\n")
        selector.register(s, selectors.EVENT_READ)
        next_line[s] = time.monotonic() + offset

    for n in range(count):
        connect(LINE_EVERY * n / count)  # spread over the interval
    ready.set()
    lines = 0
    while not stop.is_set():
        for key, _ in selector.select(timeout=0.1):
            s = key.fileobj
            try:
                data = s.recv(65536)
            except OSError:
                data = b""
            if not data:  # the program closed it: replace it
                selector.unregister(s)
                del next_line[s]
                s.close()
                closed.value += 1
                connect(LINE_EVERY)
        now = time.monotonic()
        for s, due in list(next_line.items()):
            if due <= now:
                try:
                    s.send(b"X-Riga-%d: x\r\n" % lines)
                except OSError:
                    pass  # closed; the selector reports it
                lines += 1
                next_line[s] = now + LINE_EVERY
    for s in list(next_line):
        s.close()


def page_load_ms():
    started = time.perf_counter()
    conn = http.client.HTTPConnection(HOST, PORT, timeout=60)
    conn.request("GET", "/", headers={"Host": HOST_HEADER})
    reply = conn.getresponse()
    reply.read()
    conn.close()
    if reply.status != 200:
        raise RuntimeError("GET / answered %d" % reply.status)
    return (time.perf_counter() - started) * 1000


def timed_loads(seconds):
    times = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        times.append(page_load_ms())
        time.sleep(PAUSE)
    return times


def report(title, times):
    times = sorted(times)
    p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
    print("%-34s %6d requests  median %7.2f ms  p99 %7.2f ms  max %7.2f ms"
          % (title, len(times), statistics.median(times), p99, times[-1]))


def main():
    os.environ.setdefault("PROGRAM", os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                                                     else "build/proteggipdf"))
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    with Program():
        report("GET /, alone", timed_loads(10))
        ready, stop = multiprocessing.Event(), multiprocessing.Event()
        closed = multiprocessing.Value("i", 0)
        clients = multiprocessing.Process(target=slow_clients, args=(count, ready, stop, closed))
        clients.start()
        try:
            ready.wait()
            time.sleep(2)
            times = timed_loads(MEASURE_SECONDS)
        finally:
            stop.set()
            clients.join()
        report("GET /, beside %d slow clients" % count, times)
        print("slow connections closed by the program meanwhile: %d" % closed.value)


if __name__ == "__main__":
    main()
