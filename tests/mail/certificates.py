"""A test certificate authority and server certificates, made with openssl.

Everything lives in a fresh temporary folder: the trusted CA (what the
program is pointed at through SSL_CERT_FILE), a certificate for localhost
and one for another name, both signed by it, a certificate for localhost
from a second CA that nobody trusts, one for localhost that signs itself,
and the trusted CA's certificate for localhost sent with the CA itself (the
chain a server may send, ending in a root that signs itself).
"""

import atexit
import os
import shutil
import subprocess
import tempfile


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Certificates:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="mail-certs-")
        atexit.register(shutil.rmtree, self.dir, True)  # used until the process ends
        self.ca = self._ca("trusted")
        self._ca("untrusted")
        self.localhost = self._server("localhost", "localhost", "trusted")
        self.other_name = self._server("other", "other.example", "trusted")
        self.untrusted = self._server("untrusted-localhost", "localhost", "untrusted")
        self.self_signed = self._self_signed("self-signed", "localhost")
        self.localhost_with_ca = self._chain("localhost-with-ca", self.localhost, self.ca)

    def _path(self, name):
        return os.path.join(self.dir, name)

    def _ca(self, name):
        _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", name + "-ca.key", "-out", name + "-ca.pem",
                 "-days", "2", "-subj", "/CN=Mail test CA " + name,
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=self.dir)
        return self._path(name + "-ca.pem")

    def _self_signed(self, name, dns_name):
        _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "2",
                 "-subj", "/CN=" + dns_name, "-addext", "subjectAltName=DNS:" + dns_name,
                 cwd=self.dir)
        return self._path(name + ".pem"), self._path(name + ".key")

    def _chain(self, name, server, ca):
        """`server`'s (certificate, key), the certificate followed by `ca`'s."""
        certificate, key = server
        with open(self._path(name + ".pem"), "w") as out:
            for part in (certificate, ca):
                with open(part) as f:
                    out.write(f.read())
        return self._path(name + ".pem"), key

    def _server(self, name, dns_name, ca):
        """(certificate, key) for `dns_name`, signed by the CA `ca`."""
        with open(self._path(name + ".ext"), "w") as f:
            f.write("subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n" % dns_name)
        _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + dns_name,
                 cwd=self.dir)
        _openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + "-ca.pem",
                 "-CAkey", ca + "-ca.key", "-CAcreateserial", "-days", "2",
                 "-extfile", name + ".ext", "-out", name + ".pem", cwd=self.dir)
        return self._path(name + ".pem"), self._path(name + ".key")
