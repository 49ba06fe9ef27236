"""Mail programs that save a message's attachment, for the tests of the
attachment's name: munpack (mpack) and mutt, each run on one raw message in
a folder of its own, answering the names of the files it wrote.

mutt has no batch mode: it is driven through a pseudo-terminal with keys
pushed at start (view the attachments, take the last, save it under the
name mutt offers, quit), with a configuration of its own and the mailbox
opened read-only.
"""

import os
import pty
import re
import select
import shutil
import subprocess
import tempfile
import time

# How munpack names the text part it saves beside the attachment.
_MUNPACK_TEXT = "part1"


def _work_folder():
    folder = tempfile.mkdtemp(prefix="mail-reader-")
    out = os.path.join(folder, "out")
    os.mkdir(out)
    return folder, out


def munpack_names(raw):
    """The files munpack writes for `raw`, its text part left out."""
    folder, out = _work_folder()
    try:
        message = os.path.join(folder, "message.eml")
        with open(message, "wb") as f:
            f.write(raw)
        subprocess.run(["munpack", "-q", "-t", message], cwd=out, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return sorted(name for name in os.listdir(out) if name != _MUNPACK_TEXT)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def _run_in_terminal(command, cwd, home, seconds=30):
    """Runs `command` in `cwd` with a pseudo-terminal as its terminal and
    `home` as its home folder, reading what it writes there until it ends;
    kills it after `seconds`."""
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ.update(TERM="xterm", LANG="C.UTF-8", HOME=home)
        os.execvp(command[0], command)
    deadline = time.monotonic() + seconds
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([terminal], [], [], 0.5)
            try:
                if ready and not os.read(terminal, 65536):
                    break
            except OSError:  # the terminal closes when mutt ends
                break
        else:
            os.kill(pid, 9)
        os.waitpid(pid, 0)
    finally:
        os.close(terminal)


def mutt_names(raw, content_type_only=False):
    """The files mutt writes when told to save the last attachment of `raw`.
    With `content_type_only`, the Content-Disposition loses its parameters
    and mutt decodes RFC 2047 in parameters: the name is the Content-Type's."""
    folder, out = _work_folder()
    try:
        if content_type_only:
            raw = re.sub(rb"Content-Disposition: attachment;(\r\n[ \t][^\r\n]*)+",
                         b"Content-Disposition: attachment", raw)
        box = os.path.join(folder, "box")
        with open(box, "wb") as f:
            f.write(b"From mittente@example.com Thu Jan  1 00:00:00 2026\n")
            f.write(raw.replace(b"\r\n", b"\n") + b"\n")
        muttrc = os.path.join(folder, "muttrc")
        with open(muttrc, "w") as f:
            f.write("set quit=yes\nset charset=utf-8\nset folder=%s\nset attach_save_dir=%s\n"
                    % (folder, out))
            f.write("set rfc2047_parameters=%s\n" % ("yes" if content_type_only else "no"))
        _run_in_terminal(["mutt", "-n", "-F", muttrc, "-R", "-f", box, "-e",
                          "push '<view-attachments><last-entry><save-entry><enter><exit><quit>'"],
                         out, folder)
        return sorted(os.listdir(out))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
