"""POST /encrypt against the running program: the protected PDF, its name,
the local save, the three checks and the failures. Results are checked with
the qpdf command."""

import json
import os
import re
import shutil
import socket
import tempfile
import threading
import unittest
import urllib.parse

import pdf_fixtures
from helpers import qpdf, qpdf_ok, read_bytes, read_until_closed
from program import HOST, HOST_HEADER, PORT, WINDOWS, Program, header, multipart, not_on_windows

PASSWORD = "Segreta è 123"
NO_CACHE = {
    "Cache-Control": "no-cache, no-store, must-revalidate",
    "Pragma": "no-cache",
    "Expires": "0",
    "X-Content-Type-Options": "nosniff",
}
NO_UPLOAD = "Nessun file PDF caricato."
NO_PASSWORD = "La password è obbligatoria."
ENCRYPTED_UPLOAD = "Il PDF è già protetto da una password di apertura: "
BAD_FOLDER = "La cartella di destinazione non è valida."


def page_contents(path, password=None):
    """The content stream of every page, in page order, from a QDF copy."""
    qdf = path + ".qdf"
    args = ["--qdf", "--object-streams=disable", "--decrypt", path, qdf]
    if password is not None:
        args.insert(0, "--password=" + password)
    qpdf_ok(*args)
    with open(qdf, "rb") as f:
        data = f.read()
    os.remove(qdf)
    found = re.findall(rb"%% Contents for page (\d+)\n%% Original object ID: [^\n]*\n"
                       rb"\d+ 0 obj\n<<.*?>>\nstream\n(.*?)\nendstream", data, re.S)
    return [content for _, content in sorted(found, key=lambda m: int(m[0]))]


def document_parts(path, password=None):
    """Outline titles, form field names and attachment names of a PDF."""
    args = ["--json", "--json-key=outlines", "--json-key=acroform",
            "--json-key=attachments", path]
    if password is not None:
        args.insert(0, "--password=" + password)
    doc = json.loads(qpdf_ok(*args))
    return {
        "outlines": [o["title"] for o in doc["outlines"]],
        "fields": [f["fullname"] for f in doc["acroform"]["fields"]],
        "attachments": sorted(doc["attachments"]),
    }


def stream_object(path, route, password=None):
    """The number and dictionary of the stream reached from the catalog by
    `route`, the keys and array indexes that lead to it."""
    args = ["--json=2", "--json-key=qpdf", path]
    if password is not None:
        args.insert(0, "--password=" + password)
    objects = json.loads(qpdf_ok(*args))["qpdf"][1]

    def value(item):  # an indirect object's value; a direct one as it is
        if not (isinstance(item, str) and item.endswith(" R")):
            return item
        entry = objects["obj:" + item]
        return entry["stream"]["dict"] if "stream" in entry else entry["value"]

    item = objects["trailer"]["value"]["/Root"]
    for step in route:
        item = value(item)[step]
    return int(item.split()[0]), value(item)


def raw_stream(path, number, password=None):
    args = ["--show-object=%d" % number, "--raw-stream-data", path]
    if password is not None:
        args.insert(0, "--password=" + password)
    return qpdf_ok(*args)


class EncryptTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = Program()
        cls.program.__enter__()
        cls.fixtures = tempfile.mkdtemp(prefix="protect-fixtures-")
        cls.plain = pdf_fixtures.write_pdf(cls.fix("contratto.pdf"), pages=4)
        with open(cls.fix("allegato.txt"), "w") as f:
            f.write("allegato di prova\n")
        cls.attached = pdf_fixtures.with_attachment(cls.plain, cls.fix("allegato.pdf"),
                                                    cls.fix("allegato.txt"))
        cls.object_streams = pdf_fixtures.with_object_streams(
            cls.attached, cls.fix("flussi.pdf"))
        cls.empty_user = pdf_fixtures.encrypted(cls.attached, cls.fix("vuota.pdf"), "")
        cls.needs_password = pdf_fixtures.encrypted(cls.plain, cls.fix("chiusa.pdf"), "utente")

    @classmethod
    def tearDownClass(cls):
        cls.program.__exit__(None, None, None)
        shutil.rmtree(cls.fixtures, ignore_errors=True)

    @classmethod
    def fix(cls, name):
        return os.path.join(cls.fixtures, name)

    def setUp(self):
        self.dest = tempfile.mkdtemp(prefix="protect-dest-")
        self.addCleanup(shutil.rmtree, self.dest, True)

    # --- helpers ------------------------------------------------------------

    def encrypt(self, fields=(), filename="contratto.pdf", content=None, upload=True):
        files = []
        if upload:
            files.append(("pdf_file", filename, read_bytes(self.plain) if content is None
                          else content))
        return self.program.post_form("/encrypt", fields=fields, files=files)

    def assertNoCache(self, headers):
        for name, value in NO_CACHE.items():
            self.assertEqual(header(headers, name), [value], name)

    def assertStatusReply(self, reply, http_status, message=None, step="protect", reason=None):
        """A failure (500) also names its step, and a reason where it has one."""
        status, headers, body = reply
        self.assertEqual(status, http_status, body)
        self.assertEqual(header(headers, "Content-Type"), ["application/json"])
        self.assertNoCache(headers)
        value = json.loads(body)
        members = ["status", "message"]
        if http_status == 500:
            members += ["step", "reason"] if reason else ["step"]
            self.assertEqual(value["step"], step)
            self.assertEqual(value.get("reason"), reason)
        self.assertEqual(list(value), members)
        self.assertEqual(value["status"], "error")
        if message is not None:
            self.assertEqual(value["message"], message)
        return value["message"]

    def assertDownload(self, reply, name):
        status, headers, body = reply
        self.assertEqual(status, 200, body[:300])
        self.assertEqual(header(headers, "Content-Type"), ["application/pdf"])
        # A download alone comes in chunks as it is written; a copy that is
        # also saved or mailed is whole first and comes with its length.
        self.assertIn((header(headers, "Content-Length"), header(headers, "Transfer-Encoding")),
                      [([], ["chunked"]), ([str(len(body))], [])])
        self.assertNoCache(headers)
        (disposition,) = header(headers, "Content-Disposition")
        extended = disposition.split("filename*=UTF-8''", 1)[1]
        self.assertEqual(urllib.parse.unquote(extended, errors="strict"), name)
        self.assertTrue(disposition.startswith('attachment; filename="'), disposition)
        return body

    def assertProtected(self, data, original, password=PASSWORD, original_password=None):
        path = os.path.join(self.dest, "scaricato.pdf.check")
        with open(path, "wb") as f:
            f.write(data)
        try:
            self.assertEqual(qpdf("--requires-password", path)[0], 0, "opens without password")
            status, _, err = qpdf("--show-npages", path)
            self.assertEqual(status, 2)
            self.assertIn(b"invalid password", err)
            qpdf_ok("--password=" + password, "--check", path)
            pages = int(qpdf_ok("--password=" + password, "--show-npages", path))
            original_args = ["--show-npages", original]
            if original_password is not None:
                original_args.insert(0, "--password=" + original_password)
            self.assertEqual(pages, int(qpdf_ok(*original_args)))
            contents = page_contents(path, password)
            self.assertEqual(len(contents), pages)
            self.assertEqual(contents, page_contents(original, original_password))
            self.assertEqual(document_parts(path, password),
                             document_parts(original, original_password))
        finally:
            os.remove(path)

    def dest_files(self):
        return sorted(os.listdir(self.dest))

    def assertStillServing(self):
        self.assertDownload(self.encrypt([("password", "x")]), "contratto_protetto.pdf")

    # --- the protected PDF --------------------------------------------------

    def test_result_opens_only_with_the_password_and_keeps_the_document(self):
        cases = [
            ("plain", self.plain),
            ("attachment", self.attached),
            ("object streams", self.object_streams),
            ("encrypted with an empty user password", self.empty_user),
        ]
        for label, fixture in cases:
            with self.subTest(label):
                reply = self.encrypt([("password", PASSWORD)], content=read_bytes(fixture))
                data = self.assertDownload(reply, "contratto_protetto.pdf")
                self.assertProtected(data, fixture)
        parts = document_parts(self.attached)
        self.assertEqual(parts["outlines"], pdf_fixtures.outline_titles(4))
        self.assertEqual(parts["fields"], ["nome"])
        self.assertEqual(parts["attachments"], ["allegato.txt"])

    def test_a_download_alone_is_sent_as_it_is_written(self):
        # Sent while it is written, and so never held whole: in chunks, whose
        # last one tells the client that it has all of it. A copy also saved
        # waits to be whole, and so does the download for a client of
        # HTTP/1.0, which knows no chunks: both come with their length.
        fields = [("password", PASSWORD)]
        status, headers, alone = self.encrypt(fields)
        self.assertEqual(header(headers, "Transfer-Encoding"), ["chunked"])
        saved = self.encrypt(fields + [("save_local", "true"), ("dest_folder", self.dest)])
        self.assertEqual(header(saved[1], "Content-Length"), [str(len(saved[2]))])
        body, content_type = multipart(fields, [("pdf_file", "contratto.pdf",
                                                 read_bytes(self.plain))])
        with socket.create_connection((HOST, PORT), timeout=60) as s:
            s.sendall(b"POST /encrypt HTTP/1.0\r\nHost: %s\r\nContent-Type: %s\r\n"
                      b"Content-Length: %d\r\n\r\n" % (HOST_HEADER.encode(),
                                                        content_type.encode(), len(body)) + body)
            old_client = read_until_closed(s)
        head, _, old_body = old_client.partition(b"\r\n\r\n")
        self.assertRegex(head, rb"^HTTP/1\.[01] 200 ")
        self.assertEqual(re.findall(rb"\r\nContent-Length: (\d+)", head), [b"%d" % len(old_body)])
        self.assertNotIn(b"chunked", head)
        for data in (alone, saved[2], old_body):
            self.assertProtected(data, self.plain)

    def test_streams_are_written_as_stored(self):
        fixture = self.fix("flussi-come-scritti.pdf")
        routes = pdf_fixtures.write_stored_streams_pdf(fixture)
        data = self.assertDownload(self.encrypt([("password", PASSWORD)],
                                                content=read_bytes(fixture)),
                                   "contratto_protetto.pdf")
        path = os.path.join(self.dest, "scaricato.pdf")
        with open(path, "wb") as f:
            f.write(data)
        qpdf_ok("--password=" + PASSWORD, "--check", path)
        for name in pdf_fixtures.STORED_STREAMS:
            with self.subTest(name):
                number, dictionary = stream_object(fixture, routes[name])
                out_number, out_dictionary = stream_object(path, routes[name], PASSWORD)
                self.assertEqual(out_dictionary.get("/Filter"), dictionary.get("/Filter"))
                self.assertEqual(raw_stream(path, out_number, PASSWORD),
                                 raw_stream(fixture, number))
        info = json.loads(qpdf_ok("--password=" + PASSWORD, "--json=2", "--json-key=qpdf",
                                  path))["qpdf"][1]
        title = info["obj:" + info["trailer"]["value"]["/Info"]]["value"]["/Title"]
        self.assertEqual(title, "u:Flussi come scritti")

    def test_many_pages_stay_in_order(self):
        fixture = pdf_fixtures.write_pdf(self.fix("lungo.pdf"), pages=60)
        data = self.assertDownload(
            self.encrypt([("password", PASSWORD)], content=read_bytes(fixture)),
            "contratto_protetto.pdf")
        self.assertProtected(data, fixture)
        path = os.path.join(self.dest, "lungo.pdf")
        with open(path, "wb") as f:
            f.write(data)
        texts = [re.search(rb"\((.*?)\)", c).group(1).decode()
                 for c in page_contents(path, PASSWORD)]
        self.assertEqual(texts, [pdf_fixtures.page_text(n) for n in range(1, 61)])

    def test_a_blank_password_is_used_unchanged(self):
        data = self.assertDownload(self.encrypt([("password", "   ")]), "contratto_protetto.pdf")
        self.assertProtected(data, self.plain, password="   ")
        path = os.path.join(self.dest, "spazi.pdf")
        with open(path, "wb") as f:
            f.write(data)
        self.assertEqual(qpdf("--password=", "--show-npages", path)[0], 2)
        self.assertEqual(qpdf("--password= ", "--show-npages", path)[0], 2)

    def test_a_refused_password_reads_writes_and_sends_nothing(self):
        # The upload is no PDF and mail is asked for without an account: a
        # request that went past the password check would fail with 500.
        asked = [("save_local", "true"), ("dest_folder", self.dest), ("send_email", "true"),
                 ("recipient", "destinatario@example.com")]
        for password, says in ((b"a" * 128, "La password è troppo lunga (128 byte)"),
                               (b"\0segreto", "U+0000 (carattere nullo)"),
                               (b"ab\0cd", "U+0000 (carattere nullo)"),
                               (b"una\xc2\xa0frase", "U+00A0 (spazio unificatore)"),
                               (b"perch\xe9", "UTF-8")):
            with self.subTest(password=password):
                message = self.assertStatusReply(
                    self.encrypt([("password", password)] + asked, content=b"non un PDF"), 200)
                self.assertIn(says, message)
                self.assertEqual(self.dest_files(), [])
        self.assertStillServing()

    # --- local save ---------------------------------------------------------

    def test_saved_file_is_the_download(self):
        for folder in (self.dest, self.dest + "/"):
            with self.subTest(folder=folder):
                data = self.assertDownload(
                    self.encrypt([("password", PASSWORD), ("save_local", "true"),
                                  ("dest_folder", folder)]),
                    "contratto_protetto.pdf")
                self.assertEqual(self.dest_files(), ["contratto_protetto.pdf"])
                self.assertEqual(read_bytes(os.path.join(self.dest, "contratto_protetto.pdf")),
                                 data)

    def test_an_existing_file_is_replaced(self):
        target = os.path.join(self.dest, "contratto_protetto.pdf")
        with open(target, "wb") as f:
            f.write(b"vecchio contenuto" * 10000)
        data = self.assertDownload(
            self.encrypt([("password", PASSWORD), ("save_local", "true"),
                          ("dest_folder", self.dest)]),
            "contratto_protetto.pdf")
        self.assertEqual(read_bytes(target), data)
        self.assertEqual(self.dest_files(), ["contratto_protetto.pdf"])

    def test_concurrent_saves_of_one_name_leave_one_whole_file(self):
        fields = [("password", PASSWORD), ("save_local", "true"), ("dest_folder", self.dest)]
        contents = [pdf_fixtures.write_pdf(self.fix("concorrente%d.pdf" % n), pages=n + 1)
                    for n in range(4)]
        downloads = [None] * len(contents)

        def run(n):
            downloads[n] = self.encrypt(fields, content=read_bytes(contents[n]))

        threads = [threading.Thread(target=run, args=(n,)) for n in range(len(contents))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        bodies = [self.assertDownload(d, "contratto_protetto.pdf") for d in downloads]
        self.assertEqual(self.dest_files(), ["contratto_protetto.pdf"])
        self.assertIn(read_bytes(os.path.join(self.dest, "contratto_protetto.pdf")), bodies)

    def test_names_sent_with_a_path_land_directly_in_the_folder(self):
        cases = [
            ("C:\\Dati\\contratto.pdf", "contratto_protetto.pdf"),
            ("C:contratto.pdf", "contratto_protetto.pdf"),
            ("../../contratto.pdf", "contratto_protetto.pdf"),
            ("cartella/sotto\\Contratto.PDF", "Contratto_protetto.pdf"),
            ("", "_protetto.pdf"),
            (".pdf", ".pdf_protetto.pdf"),
            ("altro.pdf\x00.pdf", "altro.pdf__protetto.pdf"),
            ("riga\x01nuova", "riga_nuova_protetto.pdf"),
        ]
        for sent, name in cases:
            with self.subTest(sent=sent):
                data = self.assertDownload(
                    self.encrypt([("password", PASSWORD), ("save_local", "true"),
                                  ("dest_folder", self.dest)], filename=sent),
                    name)
                self.assertEqual(self.dest_files(), [name])
                self.assertEqual(read_bytes(os.path.join(self.dest, name)), data)
                os.remove(os.path.join(self.dest, name))

    def test_non_ascii_name(self):
        sent = "C:\\Documenti\\contràtto €.pdf"
        name = "contràtto €_protetto.pdf"
        reply = self.encrypt([("password", PASSWORD), ("save_local", "true"),
                              ("dest_folder", self.dest)], filename=sent)
        data = self.assertDownload(reply, name)
        (disposition,) = header(reply[1], "Content-Disposition")
        self.assertEqual(disposition,
                         "attachment; filename=\"contr_tto __protetto.pdf\"; "
                         "filename*=UTF-8''contr%C3%A0tto%20%E2%82%AC_protetto.pdf")
        self.assertEqual(self.dest_files(), [name])
        self.assertEqual(read_bytes(os.path.join(self.dest, name)), data)

    # --- the three checks -----------------------------------------------------

    def test_checks(self):
        a_file = os.path.join(self.dest, "file.txt")
        with open(a_file, "w") as f:
            f.write("x")
        missing = os.path.join(self.dest, "manca")
        cases = [
            ("no upload", dict(fields=[("password", "x")], upload=False), NO_UPLOAD),
            ("no upload, no password", dict(upload=False), NO_UPLOAD),
            ("text field pdf_file",
             dict(fields=[("pdf_file", "%PDF-1.7"), ("password", "x")], upload=False),
             NO_UPLOAD),
            ("no password", dict(), NO_PASSWORD),
            ("empty password", dict(fields=[("password", "")]), NO_PASSWORD),
            ("no password, bad folder",
             dict(fields=[("save_local", "true"), ("dest_folder", missing)]), NO_PASSWORD),
            ("folder missing",
             dict(fields=[("password", "x"), ("save_local", "true"), ("dest_folder", missing)]),
             BAD_FOLDER),
            ("folder is a file",
             dict(fields=[("password", "x"), ("save_local", "true"), ("dest_folder", a_file)]),
             BAD_FOLDER),
            ("folder below a file",
             dict(fields=[("password", "x"), ("save_local", "true"),
                          ("dest_folder", a_file + "/sotto")]),
             BAD_FOLDER),
            # Folders that exist from the program's working directory: a
            # relative path is no folder, whatever that directory holds.
            ("working directory",
             dict(fields=[("password", "x"), ("save_local", "true"), ("dest_folder", ".")]),
             BAD_FOLDER),
            ("relative folder",
             dict(fields=[("password", "x"), ("save_local", "true"), ("dest_folder", "sotto")]),
             BAD_FOLDER),
        ]
        os.makedirs(os.path.join(self.program.cwd, "sotto"), exist_ok=True)
        for label, request, message in cases:
            with self.subTest(label):
                self.assertStatusReply(self.encrypt(**request), 200, message)
                self.assertEqual(self.dest_files(), ["file.txt"])
                for folder in (self.program.cwd, os.path.join(self.program.cwd, "sotto")):
                    self.assertNotIn("contratto_protetto.pdf", os.listdir(folder))

    def test_a_body_that_is_no_multipart_form_holds_no_upload(self):
        cases = [
            ("application/x-www-form-urlencoded", b"pdf_file=contratto.pdf&password=x"),
            ("application/json", b'{"pdf_file": "x", "password": "x"}'),
            ("text/plain", b""),
        ]
        for content_type, body in cases:
            with self.subTest(content_type):
                reply = self.program.request("POST", "/encrypt", body,
                                             {"Content-Type": content_type})
                self.assertStatusReply(reply, 200, NO_UPLOAD)
        self.assertStatusReply(self.program.request("POST", "/encrypt"), 200, NO_UPLOAD)

    def test_switches_other_than_true_are_off(self):
        missing = os.path.join(self.dest, "manca")
        for value in ("True", "on", "1", "yes", ""):
            with self.subTest(value=value):
                self.assertDownload(
                    self.encrypt([("password", "x"), ("save_local", value),
                                  ("dest_folder", missing), ("send_email", value),
                                  ("recipient", "anna@example.com")]),
                    "contratto_protetto.pdf")
        self.assertEqual(self.dest_files(), [])

    def test_saving_asked_without_a_folder_just_downloads(self):
        for fields in ([("save_local", "true")], [("save_local", "true"), ("dest_folder", "")],
                       [("send_email", "true")], [("send_email", "true"), ("recipient", "")],
                       [("dest_folder", os.path.join(self.dest, "manca"))]):
            with self.subTest(fields=fields):
                self.assertDownload(self.encrypt([("password", "x")] + fields),
                                    "contratto_protetto.pdf")
        self.assertEqual(self.dest_files(), [])

    # --- failures -------------------------------------------------------------

    def test_unreadable_uploads_fail_with_the_pdf_librarys_text(self):
        whole = read_bytes(self.plain)
        cases = [
            ("no PDF", "contratto.pdf", b"Questo non \xc3\xa8 un PDF.\n" * 50),
            ("empty file part", "", b""),
            ("empty file", "contratto.pdf", b""),
            ("truncated", "contratto.pdf", whole[:len(whole) // 3]),
            ("damaged beyond repair", "contratto.pdf", b"%PDF-1.7\n" + os.urandom(4000)),
            ("needs a password", "contratto.pdf", read_bytes(self.needs_password)),
        ]
        for label, filename, content in cases:
            with self.subTest(label):
                reason = "encrypted_upload" if label == "needs a password" else None
                for fields in ([("password", "x")],
                               [("password", "x"), ("save_local", "true"),
                                ("dest_folder", self.dest)],
                               [("password", "x"), ("save_local", "true"),
                                ("dest_folder", os.path.join(self.dest, "manca"))]):
                    message = self.assertStatusReply(
                        self.encrypt(fields, filename=filename, content=content), 500,
                        reason=reason)
                    self.assertNotEqual(message, "")
                    # Its own words first, then the PDF library's.
                    self.assertEqual(message.startswith(ENCRYPTED_UPLOAD), bool(reason), message)
                    if reason:
                        self.assertIn("invalid password", message)
                self.assertEqual(self.dest_files(), [])
        self.assertStillServing()

    def test_a_damage_that_only_the_writing_meets_fails_with_the_librarys_text(self):
        # A letter that is no hexadecimal digit in the file's /ID: the file
        # opens, and only the writing of the copy, which reads the /ID,
        # fails. The download waits for its first megabytes, so the failure
        # still gets its own reply, not a download cut short.
        data = read_bytes(self.object_streams)
        at = data.index(b"/ID [<") + len(b"/ID [<") + 3
        damaged = data[:at] + b"j" + data[at + 1:]
        self.assertStatusReply(
            self.encrypt([("password", PASSWORD)], content=damaged), 500,
            "operation for string attempted on object of type null: returning empty string")
        self.assertStillServing()

    def test_malformed_forms_fail_with_their_own_text(self):
        body, content_type = multipart([("password", "x"), ("save_local", "true"),
                                        ("dest_folder", self.dest)],
                                       [("pdf_file", "contratto.pdf", read_bytes(self.plain))])
        truncated = "Modulo non valido: il corpo finisce prima del separatore finale."
        cases = [
            ("cut short", body[:len(body) // 2], content_type, truncated),
            ("no closing delimiter", body[:body.rindex(b"--", 0, len(body) - 4)], content_type,
             truncated),
            ("boundary of another form", body, content_type + "altro", truncated),
            ("no boundary", body, "multipart/form-data", "Not found: boundary"),
        ]
        for label, sent, sent_type, message in cases:
            with self.subTest(label):
                reply = self.program.request("POST", "/encrypt", sent,
                                             {"Content-Type": sent_type})
                self.assertStatusReply(reply, 500, message)
        self.assertEqual(self.dest_files(), [])
        self.assertStillServing()

    def test_a_target_that_cannot_be_written_fails_with_the_file_systems_text(self):
        target = os.path.join(self.dest, "contratto_protetto.pdf")
        os.mkdir(target)
        with open(os.path.join(target, "dentro.txt"), "w") as f:
            f.write("resta")
        message = self.assertStatusReply(
            self.encrypt([("password", "x"), ("save_local", "true"), ("dest_folder", self.dest)]),
            500, step="save")
        if WINDOWS:  # the system's own words, then the path it joined with "\\"
            end = ": %s\\contratto_protetto.pdf" % self.dest
            self.assertTrue(message.endswith(end) and len(message) > len(end), message)
        else:
            self.assertEqual(message, "Is a directory: " + target)
        self.assertEqual(self.dest_files(), ["contratto_protetto.pdf"])
        self.assertEqual(os.listdir(target), ["dentro.txt"])
        self.assertStillServing()

    @not_on_windows("its file names are UTF-16, none holds bytes that are not UTF-8")
    def test_a_message_quoting_a_path_that_is_not_utf8_still_serialises(self):
        folder = os.path.join(os.fsencode(self.dest), b"cartella\xff")
        os.mkdir(folder)
        os.mkdir(os.path.join(folder, b"contratto_protetto.pdf"))
        message = self.assertStatusReply(
            self.encrypt([("password", "x"), ("save_local", "true"), ("dest_folder", folder)]),
            500, step="save")
        self.assertEqual(message, "Is a directory: %s/cartella\ufffd/contratto_protetto.pdf"
                         % self.dest)
        self.assertEqual(os.listdir(folder), [b"contratto_protetto.pdf"])


if __name__ == "__main__":
    unittest.main()
