"""A real mail server for the mail tests: Postfix for SMTP, Dovecot for its
login (SASL), delivering into Maildirs, all in a fresh temporary folder.

Nothing of the machine's own configuration is read or touched: Postfix runs
with `postfix -c FOLDER`, Dovecot with `dovecot -c FILE`, each with its
queue, state, sockets and logs inside the folder, and both are stopped on
exit. Postfix must start as root (its daemons drop to the postfix user), and
listens on 127.0.0.1 ports 587 and 465: run inside a network namespace of
the test's own (tests/support/root_network.sh), where nothing else listens.

Listeners:
- 587: STARTTLS, AUTH offered only after it (smtpd_tls_auth_only);
- 465: TLS from the first byte;
- 2587: like 587, but SIZE is not announced, so that a large message is
  refused only after DATA (552 5.3.4).
The domain example.test has a mailbox for each local part given (MAILBOXES
unless told); any other local part is an unknown user. message_size_limit is
1 MB unless told.
"""

import email
import email.policy
import glob
import os
import pwd
import shutil
import socket
import subprocess
import tempfile
import time

DOMAIN = "example.test"
USER = "mittente@" + DOMAIN
PASSWORD = "segreta-Passw0rd"
MAILBOXES = ("mittente", "mario", "anna", "copia")
SIZE_LIMIT = 1024 * 1024
STARTTLS_PORT = 587
TLS_PORT = 465
NO_SIZE_PORT = 2587

# Daemons that a submission server needs; none of them chrooted.
_MASTER_CF = """\
127.0.0.1:{starttls} inet n - n - - smtpd
  -o smtpd_tls_security_level=encrypt
127.0.0.1:{tls} inet n - n - - smtpd
  -o smtpd_tls_wrappermode=yes
127.0.0.1:{no_size} inet n - n - - smtpd
  -o smtpd_tls_security_level=encrypt
  -o smtpd_discard_ehlo_keywords=size
pickup unix n - n 60 1 pickup
cleanup unix n - n - 0 cleanup
qmgr unix n - n 300 1 qmgr
tlsmgr unix - - n 1000? 1 tlsmgr
rewrite unix - - n - - trivial-rewrite
bounce unix - - n - 0 bounce
defer unix - - n - 0 bounce
trace unix - - n - 0 bounce
verify unix - - n - 1 verify
flush unix n - n 1000? 0 flush
proxymap unix - - n - - proxymap
showq unix n - n - - showq
error unix - - n - - error
retry unix - - n - - error
discard unix - - n - - discard
virtual unix - n n - - virtual
anvil unix - - n - 1 anvil
scache unix - - n - 1 scache
postlog unix-dgram n - n - 1 postlogd
"""

_MAIN_CF = """\
compatibility_level = 3.6
queue_directory = {dir}/queue
data_directory = {dir}/data
maillog_file_prefixes = {dir}
maillog_file = {dir}/postfix.log
mail_owner = postfix
setgid_group = postdrop
myhostname = mail.{domain}
mydomain = {domain}
mydestination =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
alias_maps =
alias_database =
local_recipient_maps =
virtual_mailbox_domains = {domain}
virtual_mailbox_base = {dir}/mail
virtual_mailbox_maps = texthash:{dir}/config/mailboxes
virtual_uid_maps = static:{uid}
virtual_gid_maps = static:{gid}
message_size_limit = {size_limit}
# Remote clients get no Message-ID or Date added: what arrives is what
# the program wrote.
local_header_rewrite_clients =
smtpd_tls_cert_file = {cert}
smtpd_tls_key_file = {key}
smtpd_tls_security_level = may
smtpd_tls_auth_only = yes
smtpd_sasl_auth_enable = yes
smtpd_sasl_type = dovecot
smtpd_sasl_path = private/auth
smtpd_relay_restrictions = permit_sasl_authenticated, reject_unauth_destination
smtpd_recipient_restrictions = permit_sasl_authenticated, reject
"""

_DOVECOT_CONF = """\
base_dir = {dir}/dovecot
state_dir = {dir}/dovecot-state
log_path = {dir}/dovecot.log
protocols = none
ssl = no
auth_mechanisms = plain login
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {dir}/config/logins
}}
userdb {{
  driver = static
  args = uid={uid} gid={gid} home={dir}/mail/%u
}}
service auth {{
  unix_listener {dir}/queue/private/auth {{
    mode = 0660
    user = postfix
    group = postfix
  }}
}}
"""


def _wait_for(ready, what, seconds=30):
    deadline = time.monotonic() + seconds
    while not ready():
        if time.monotonic() > deadline:
            raise TimeoutError(what)
        time.sleep(0.1)


def _listening(port):
    with socket.socket() as s:
        s.settimeout(1)
        return s.connect_ex(("127.0.0.1", port)) == 0


class PostfixServer:
    def __init__(self, certificate, mailboxes=MAILBOXES, size_limit=SIZE_LIMIT):
        self._certificate = certificate
        self._mailboxes = mailboxes
        self._size_limit = size_limit
        self.dir = tempfile.mkdtemp(prefix="postfix-")
        # The daemons run as postfix and as the mailbox owner: they must
        # reach their folders inside this one.
        os.chmod(self.dir, 0o755)
        self._owner = pwd.getpwnam("nobody")
        self._postfix = self._dovecot = None
        self._start_logs = []

    def _start_log(self, name):
        log = open(os.path.join(self.dir, name), "w")
        self._start_logs.append(log)
        return log

    def _write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def _configure(self):
        for sub in ("config", "queue", "data", "mail"):
            os.mkdir(os.path.join(self.dir, sub))
        os.chown(os.path.join(self.dir, "mail"), self._owner.pw_uid, self._owner.pw_gid)
        postfix = pwd.getpwnam("postfix")
        os.chown(os.path.join(self.dir, "data"), postfix.pw_uid, postfix.pw_gid)
        cert, key = self._certificate
        values = dict(dir=self.dir, domain=DOMAIN, uid=self._owner.pw_uid,
                      gid=self._owner.pw_gid, size_limit=self._size_limit, cert=cert, key=key,
                      starttls=STARTTLS_PORT, tls=TLS_PORT, no_size=NO_SIZE_PORT)
        self._write("config/main.cf", _MAIN_CF.format(**values))
        self._write("config/master.cf", _MASTER_CF.format(**values))
        self._write("config/mailboxes", "".join(
            "%s@%s %s@%s/\n" % (box, DOMAIN, box, DOMAIN) for box in self._mailboxes))
        self._write("config/logins", "%s:{PLAIN}%s\n" % (USER, PASSWORD))
        return self._write("dovecot.conf", _DOVECOT_CONF.format(**values))

    def __enter__(self):
        dovecot_conf = self._configure()
        config = os.path.join(self.dir, "config")
        # In the foreground, so that the master is this test's child.
        self._postfix = subprocess.Popen(
            ["postfix", "-c", config, "start-fg"], stdout=subprocess.DEVNULL,
            stderr=self._start_log("postfix-start.log"))
        try:
            private = os.path.join(self.dir, "queue", "private")
            _wait_for(lambda: os.path.isdir(private) or self._postfix.poll() is not None,
                      "postfix start")
            self._dovecot = subprocess.Popen(
                ["dovecot", "-F", "-c", dovecot_conf], stdout=subprocess.DEVNULL,
                stderr=self._start_log("dovecot-start.log"))
            _wait_for(lambda: os.path.exists(os.path.join(private, "auth")) or
                      self._dovecot.poll() is not None, "dovecot auth socket")
            for port in (STARTTLS_PORT, TLS_PORT, NO_SIZE_PORT):
                _wait_for(lambda: _listening(port) or self._postfix.poll() is not None,
                          "postfix on %d" % port)
            if self._postfix.poll() is not None or self._dovecot.poll() is not None:
                raise RuntimeError("mail server did not start:\n" + self.logs())
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        if self._postfix:
            subprocess.run(["postfix", "-c", os.path.join(self.dir, "config"), "stop"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                self._postfix.wait(30)
            except subprocess.TimeoutExpired:
                self._postfix.kill()
                self._postfix.wait()
        if self._dovecot:
            self._dovecot.terminate()
            self._dovecot.wait(30)
        for log in self._start_logs:
            log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def logs(self):
        text = ""
        for name in ("postfix-start.log", "postfix.log", "dovecot-start.log", "dovecot.log"):
            try:
                with open(os.path.join(self.dir, name)) as f:
                    text += "--- %s\n%s" % (name, f.read())
            except FileNotFoundError:
                pass
        return text

    def mailbox(self, local_part):
        """The raw messages delivered to `local_part`, oldest first."""
        files = glob.glob(os.path.join(self.dir, "mail", "%s@%s" % (local_part, DOMAIN),
                                       "new", "*"))
        files.sort(key=os.path.getmtime)
        messages = []
        for path in files:
            with open(path, "rb") as f:
                messages.append(f.read())
        return messages

    def clear_mailboxes(self):
        for path in glob.glob(os.path.join(self.dir, "mail", "*", "new", "*")):
            os.remove(path)

    def settle(self, seconds=30):
        """Waits until the queue is empty: whatever the server accepted has
        been delivered (a delivery that fails would stay deferred)."""
        queue = os.path.join(self.dir, "queue")
        _wait_for(lambda: not any(files for sub in ("maildrop", "incoming", "active", "deferred")
                                  for _, _, files in os.walk(os.path.join(queue, sub))),
                  "an empty queue:\n" + self.logs(), seconds)


def parse(raw):
    return email.message_from_bytes(raw, policy=email.policy.default)
