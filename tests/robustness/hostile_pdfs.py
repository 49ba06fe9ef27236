"""PDFs made to exhaust a reader rather than to be read: a page tree
thousands of levels deep, one page listed over and over, and an object
stream that inflates a megabyte into a gigabyte. Each is made at test time,
in memory."""

import struct
import zlib

from pdf_bytes import classic_pdf


PAGE = b"/Type /Page /MediaBox [0 0 612 792]"


def deep_page_tree(levels):
    """One page under `levels` /Pages nodes, each the only kid of the one above."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>"]
    for level in range(levels):
        number = 2 + level
        parent = b" /Parent %d 0 R" % (number - 1) if level else b""
        objects.append(b"<< /Type /Pages /Count 1 /Kids [%d 0 R]%s >>" % (number + 1, parent))
    objects.append(b"<< %s /Parent %d 0 R >>" % (PAGE, 1 + levels))
    return classic_pdf(objects)


def repeated_page(size):
    """About `size` bytes: a /Kids array that lists one page over and over."""
    listings = size // len(b"3 0 R ")
    return classic_pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                 b"<< /Type /Pages /Count %d /Kids [%s] >>" % (listings, b"3 0 R " * listings),
                 b"<< %s /Parent 2 0 R >>" % PAGE]), listings


def _inflating(head, blanks):
    """A zlib stream of `head` then `blanks` blanks (a multiple of 1 MB).
    After a full flush the compressor starts afresh, so every further
    megabyte of blanks compresses to the same bytes: they are made once."""
    megabyte = b" " * (1 << 20)
    deflate = zlib.compressobj(9)
    start = deflate.compress(head) + deflate.flush(zlib.Z_FULL_FLUSH)
    block = deflate.compress(megabyte) + deflate.flush(zlib.Z_FULL_FLUSH)
    count = blanks // len(megabyte)
    check = zlib.adler32(head)
    for _ in range(count):
        check = zlib.adler32(megabyte, check)
    # An empty last block with fixed codes, then the checksum.
    return start + block * count + b"\x03\x00" + struct.pack(">I", check)


def object_stream_bomb(inflated=1 << 30):
    """The page's resources live in an object stream that inflates to about
    `inflated` bytes (blanks after its one object), about 1,000 times what
    it takes in the file."""
    packed = _inflating(b"5 0 << /ProcSet [/PDF] >>", inflated)
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
               b"<< %s /Parent 2 0 R /Resources 5 0 R >>" % PAGE,
               b"<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length %d >>\n"
               b"stream\n%s\nendstream" % (len(packed), packed)]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref_at = len(out)
    # Cross-reference stream: object 5 lies in object stream 4, object 6 is
    # the stream itself.
    rows = [struct.pack(">BIH", 0, 0, 65535)]
    rows += [struct.pack(">BIH", 1, offset, 0) for offset in offsets]
    rows += [struct.pack(">BIH", 2, 4, 0), struct.pack(">BIH", 1, xref_at, 0)]
    table = b"".join(rows)
    out += (b"6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Length %d >>\n"
            b"stream\n" % len(table)) + table + b"\nendstream\nendobj\n"
    out += b"startxref\n%d\n%%%%EOF\n" % xref_at
    return bytes(out)
