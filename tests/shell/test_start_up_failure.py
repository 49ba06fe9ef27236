"""A start-up that fails before the service listens: one line on stderr and
exit status 1, never a crash.

The failure is provoked by hiding /proc, without which the program cannot
say where its executable lies. AddressSanitizer needs /proc as well, so this
test stays out of the sanitizer run (label no-sanitizer), and a Windows
program finds its folder without /proc.
"""

import shutil
import subprocess
import unittest

from program import Program

HIDE_PROC = 'mount -t tmpfs none /proc && exec "$0"'


class StartUpFailureTest(unittest.TestCase):
    def test_unknown_executable_folder_is_one_line_and_status_1(self):
        if subprocess.call(["unshare", "-m", "sh", "-c", HIDE_PROC, "true"],
                           stderr=subprocess.DEVNULL) != 0:
            self.skipTest("no mount namespace here")
        program = Program(start=False)
        try:
            with open(program.stderr_path, "wb") as stderr:
                code = subprocess.call(
                    ["unshare", "-m", "sh", "-c", HIDE_PROC, program.exe],
                    cwd=program.cwd, env=program.env(), stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL, stderr=stderr, timeout=15)
            lines = program.stderr().splitlines()
            self.assertEqual(code, 1)  # an exit, not a signal
            self.assertEqual(len(lines), 1, lines)
            self.assertEqual(program.browser_calls(), [])
        finally:
            shutil.rmtree(program.root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
