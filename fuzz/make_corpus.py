"""Writes the seed corpus of every fuzz target into one folder per target.

Usage: make_corpus.py OUT_DIR

The seeds are made afresh at each run (nothing binary is kept in the
repository): typical and edge-case inputs of each target, in the input
layout that the target's file-top comment gives. The PDFs come from the
protect tests' fixtures and the qpdf command.
"""

import base64
import json
import os
import subprocess
import sys
import tempfile
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "protect"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

import pdf_fixtures  # noqa: E402
from program import multipart  # noqa: E402

# The key in secret.key of fuzz_settings_load (fuzz/fixed_key.h).
FUZZ_KEY = bytes(range(32))
FUZZ_KEY_TEXT = base64.urlsafe_b64encode(FUZZ_KEY)


def fernet_token(key, plain):
    from cryptography.fernet import Fernet
    return Fernet(base64.urlsafe_b64encode(key)).encrypt(plain)


def filename_seeds():
    return [b"contratto.pdf", b"cartella/sotto\\contratto.pdf", b"C:\\Documenti\\a.b.pdf",
            b"", b".pdf", b"senza_punto", b"nome.", b"a\x00b.pdf", b"riga\r\nnuova.pdf",
            "fattura è€.pdf".encode(), b"..\\..\\etc:passwd"]


def password_seeds():
    return [b"Segreta-2024!", b"   ", "perché".encode(), "perche\u0301".encode(),
            "秘密の合言葉".encode(), "chiave🔑".encode(), b"a" * 127, b"a" * 126 + "è".encode(),
            "ＡＢ\ufb01\u00a0\u00ad".encode(), b"\x00segreto", b"ab\x01cd", b"perch\xe9",
            "abcסיסמה".encode(), "\ufdfa".encode() * 20]


def port_seeds():
    return [b"587", b'"587"', b'" 25 "', b'"+465"', b"null", b'""', b"587.9", b"-1",
            b"1e300", b"[587]", b"{}", b"true", b"99999999999999999999", b'"0x24b"',
            b'"9223372036854775808"', b"nu\x8f\x93"]


def unseal_seeds():
    good = FUZZ_KEY_TEXT
    token = fernet_token(FUZZ_KEY, "pässword".encode())
    seeds = [bytes([len(good)]) + good + token,
             bytes([len(good)]) + good + token[:-3],
             bytes([len(good) + 1]) + good + b"\n" + token,
             bytes([0]) + token,
             bytes([10]) + b"corta=====" + token,
             bytes([len(good)]) + good + b"non un token"]
    other = bytes(range(1, 33))
    seeds.append(bytes([len(good)]) + good + fernet_token(other, b"x"))
    return seeds


def settings_seeds():
    token = fernet_token(FUZZ_KEY, "segreta".encode()).decode()
    record = {"smtp_server": "smtp.example.it", "smtp_port": 587, "smtp_user": "io@example.it",
              "smtp_pass": token, "cc_email": "", "email_subject": "File PDF Protetto",
              "email_body": "In allegato", "send_password_email": True,
              "password_subject": "Password", "password_body": "è: {password}",
              "extra": {"a": [1, 2.5, None, {}]}}
    text = json.dumps(record, indent=4).encode()
    return [text, json.dumps(record, ensure_ascii=False).encode(), b"{}", b"[]", b"null",
            b'"testo"', b"\xef\xbb\xbf{}", b'{"smtp_server": "\xff"}', b"{" * 600 + b"}" * 600,
            b'{"smtp_port": "587", "smtp_pass": 12}', b'{"smtp_port": 1e400}',
            b'{"smtp_pass": "\\ud800"}', b'{"a": 1', b""]


def form_seeds():
    pdf = b"%PDF-1.4\n%%EOF\n"
    body, ctype = multipart([("password", "p"), ("save_local", "true"), ("dest_folder", "/tmp"),
                             ("send_email", "true"), ("recipient", "a@b.it")],
                            [("pdf_file", "cartella\\doc.pdf", pdf)])
    plain, plain_type = multipart([("pdf_file", "solo testo"), ("password", "p")])
    empty_file, empty_type = multipart([], [("pdf_file", "", b"")])
    seeds = [ctype.encode() + b"\n" + body, plain_type.encode() + b"\n" + plain,
             empty_type.encode() + b"\n" + empty_file,
             ctype.encode() + b"\n" + body[: len(body) // 2],
             b"multipart/form-data; boundary=x\n--x--\r\n",
             b"multipart/form-data\n" + body,
             b"application/x-www-form-urlencoded\npassword=p&pdf_file=x",
             b"\n" + body]
    boundary = "b" + uuid.uuid4().hex
    odd = ("--%s\r\nContent-Disposition: form-data; name=pdf_file; filename=\"a\"b.pdf\""
           "\r\n\r\nX\r\n--%s\r\nContent-Disposition: form-data; name=\"pdf_file\"; filename="
           "\r\n\r\nY\r\n--%s--" % (boundary, boundary, boundary)).encode()
    seeds.append(("multipart/form-data; boundary=%s\n" % boundary).encode() + odd)
    # A preamble, blanks after delimiters, a part without headers, content
    # that only looks like a delimiter, an epilogue.
    tricky = ("preambolo\r\n--x \t\r\n\r\nsenza intestazioni\r\n--x\r\n"
              "Content-Disposition: form-data; name=\"password\"\r\n\r\n"
              "a\r\n--xy\r\n--x-\r\n--x--\t\r\nepilogo").encode()
    seeds.append(b"multipart/form-data; boundary=x\n" + tricky)
    return seeds


def mail_seeds():
    return [b"Oggetto\0io@example.it\0a@b.it\0c@d.it\0corpo {password}",
            b"Oggetto\0io@example.it\0a@b.it, e@f.it\0\0corpo",
            b"Oggetto\0\"Io, me\" <io@example.it>\0Amici: a@b.it, c@d.it;\0",
            b"Riga\r\nBcc: x@y.it\0io@example.it\0a@b.it\0\0corpo",
            b"Oggetto\0io@example.it\0a@b.it\r\nRCPT TO:<x@y.it>",
            "Oggètto €\0José <j@example.it>\0<a@[127.0.0.1]>\0=?utf-8?q?x?= <c@d>\0è".encode(),
            b"\0\0\0\0", b"Oggetto\0io@\0@\0,,,;;<>\0",
            b"Oggetto\0io\0a@b.it; c@d.it\0(nota, \\) \"x,\\\"y\" <@r,@s:e@[1\\]]>, G:;\0"]


def pipeline_seeds(work):
    source = os.path.join(work, "tre.pdf")
    pdf_fixtures.write_pdf(source, pages=3)
    variants = {"tre.pdf": source}
    for name, make in (("streams.pdf", pdf_fixtures.with_object_streams),
                       ("cifrato.pdf", lambda s, t: pdf_fixtures.encrypted(s, t, "utente")),
                       ("cifrato_vuoto.pdf", lambda s, t: pdf_fixtures.encrypted(s, t, ""))):
        target = os.path.join(work, name)
        make(source, target)
        variants[name] = target
    empty = os.path.join(work, "vuoto.pdf")
    subprocess.run(["qpdf", "--empty", empty], check=True)
    variants["vuoto.pdf"] = empty
    seeds = []
    for path in variants.values():
        with open(path, "rb") as f:
            seeds.append(f.read())
    whole = seeds[0]
    seeds += [whole[: len(whole) // 2], whole.replace(b"xref", b"xre"), b"", b"%PDF-1.7\n"]
    return seeds


def write_seeds(out, target, seeds):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    for n, seed in enumerate(seeds):
        with open(os.path.join(folder, "seed%02d" % n), "wb") as f:
            f.write(seed)


def main(out):
    with tempfile.TemporaryDirectory() as work:
        corpora = {"fuzz_encrypted_filename": filename_seeds(),
                   "fuzz_port_conversion": port_seeds(),
                   "fuzz_unseal": unseal_seeds(),
                   "fuzz_settings_load": settings_seeds(),
                   "fuzz_protect_form": form_seeds(),
                   "fuzz_password_rule": password_seeds(),
                   "fuzz_mail_addresses": mail_seeds(),
                   "fuzz_protect_pipeline": pipeline_seeds(work)}
    for target, seeds in corpora.items():
        write_seeds(out, target, seeds)


if __name__ == "__main__":
    main(sys.argv[1])
