"""A 1 GB upload: the program either protects it or refuses it with a clear
status, and goes on serving; it never crashes. The upload is a real PDF
whose one page carries a 1 GB content stream, generated while it is sent
and never held whole in the test's memory; the download is streamed to a
file and checked with qpdf."""

import http.client
import json
import os
import shutil
import sys
import tempfile
import unittest
import uuid

sys.path.insert(0, os.path.dirname(__file__))

from program import HOST, HOST_HEADER, PORT, Program, header  # noqa: E402
from whole_files import pdf_problem  # noqa: E402

SIZE = 1 << 30
CHUNK = 1 << 20
PASSWORD = "grande"


class HugePdf:
    """The bytes of a one-page PDF of about SIZE bytes, in chunks."""

    def __init__(self, size):
        self.head = [b"%PDF-1.4\n",
                     b"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
                     b"2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
                     b"3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
                     b" /Contents 4 0 R >>\nendobj\n"]
        self.stream_length = size
        self.head.append(b"4 0 obj\n<< /Length %d >>\nstream\n" % size)
        # Object n starts where the parts before it end.
        starts, at = [], 0
        for part in self.head[:-1]:
            at += len(part)
            starts.append(at)
        end_of_stream = sum(len(p) for p in self.head) + size
        xref_at = end_of_stream + len(b"\nendstream\nendobj\n")
        xref = b"xref\n0 5\n0000000000 65535 f \n" + b"".join(
            b"%010d 00000 n \n" % s for s in starts)
        self.tail = (b"\nendstream\nendobj\n" + xref +
                     b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref_at)

    def __len__(self):
        return sum(len(p) for p in self.head) + self.stream_length + len(self.tail)

    def chunks(self):
        yield b"".join(self.head)
        # A content stream of blank lines draws nothing and is valid.
        filler = b" " * (CHUNK - 1) + b"\n"
        left = self.stream_length
        while left:
            n = min(left, CHUNK)
            yield filler[-n:]
            left -= n
        yield self.tail


class LargeUploadTest(unittest.TestCase):
    def test_one_gigabyte_upload_is_served_or_refused_cleanly(self):
        pdf = HugePdf(SIZE)
        boundary = "----robust" + uuid.uuid4().hex
        before = ("--%s\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\n%s\r\n"
                  "--%s\r\nContent-Disposition: form-data; name=\"pdf_file\"; "
                  "filename=\"enorme.pdf\"\r\nContent-Type: application/pdf\r\n\r\n"
                  % (boundary, PASSWORD, boundary)).encode()
        after = ("\r\n--%s--\r\n" % boundary).encode()
        work = tempfile.mkdtemp(prefix="robust-large-")
        self.addCleanup(shutil.rmtree, work, True)
        download = os.path.join(work, "enorme_protetto.pdf")
        with Program() as program:
            conn = http.client.HTTPConnection(HOST, PORT, timeout=600)
            conn.putrequest("POST", "/encrypt", skip_host=True, skip_accept_encoding=True)
            conn.putheader("Host", HOST_HEADER)
            conn.putheader("Content-Type", "multipart/form-data; boundary=" + boundary)
            conn.putheader("Content-Length", str(len(before) + len(pdf) + len(after)))
            conn.endheaders()
            try:
                conn.send(before)
                for chunk in pdf.chunks():
                    conn.send(chunk)
                conn.send(after)
            except (BrokenPipeError, ConnectionResetError):
                pass  # refused before the end of the body; the reply says why
            resp = conn.getresponse()
            content_type = header(resp.getheaders(), "Content-Type")
            with open(download, "wb") as f:
                while True:
                    chunk = resp.read(CHUNK)
                    if not chunk:
                        break
                    f.write(chunk)
            conn.close()

            if resp.status == 200 and content_type == ["application/pdf"]:
                self.assertIsNone(pdf_problem(download, PASSWORD, {1}))
            else:
                self.assertIn(resp.status, (413, 500), content_type)
                if resp.status == 500:
                    with open(download, "rb") as f:
                        self.assertEqual(json.load(f)["status"], "error")
            os.remove(download)
            # The program is still there and serves the page.
            self.assertEqual(program.get("/")[0], 200)
            self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    unittest.main()
