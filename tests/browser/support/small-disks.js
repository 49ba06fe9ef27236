// Folders on file systems of their own, for the save step's failures: a
// tmpfs of 64 KB filled to the last byte, and a read-only one (root writes
// through any permission bits, so only a read-only mount refuses it).
// They are mounted in a mount namespace that only the program lives in:
// it starts through `unshare --mount`, so the mounts go with it and nothing
// is left on the machine whatever becomes of the test. Root only.

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const IS_ROOT = typeof process.getuid === "function" && process.getuid() === 0;

// Starts `program` inside the namespace; answers the two folders' paths,
// which are empty folders on the test's side and the mounts on the
// program's, and remove() for the test's end.
function smallDisks(program) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "proteggipdf-disks-"));
  const full = path.join(root, "pieno");
  const readOnly = path.join(root, "sola-lettura");
  fs.mkdirSync(full);
  fs.mkdirSync(readOnly);
  const launcher = path.join(program.root, "small-disks.sh");
  // Every step execs the next, so the program keeps the launcher's process
  // and Program.stop() ends it.
  fs.writeFileSync(launcher, `#!/bin/sh
exec unshare --mount --propagation private sh -c '
  set -e
  mount -t tmpfs -o size=64k proteggipdf-pieno "$1"
  dd if=/dev/zero of="$1/riempimento" bs=4k 2>/dev/null || true
  mount -t tmpfs -o ro,size=64k proteggipdf-sola-lettura "$2"
  exec "$3"' sh '${full}' '${readOnly}' '${program.exe}'
`);
  fs.chmodSync(launcher, 0o755);
  program.exe = launcher;
  return { full, readOnly, remove: () => fs.rmSync(root, { recursive: true, force: true }) };
}

module.exports = { IS_ROOT, smallDisks };
