#!/bin/sh
# Runs the unit tests of the page's DOM-free modules under node, then the
# page's end-to-end tests in Debian's chromium against the program named by
# PROGRAM; given test files, only those (postfix/*.test.js, which need root
# and a network namespace of their own, run so). Installs the node packages
# first when they are missing or older than the lockfile.
set -eu
cd "$(dirname "$0")"
[ -n "${PROGRAM:-}" ] || { echo "PROGRAM must name the built proteggipdf executable" >&2; exit 2; }
[ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund
if [ "$#" -gt 0 ]; then
  exec node --test --test-concurrency=1 "$@"
fi
node --test unit/
exec node --test --test-concurrency=1 tests/*.test.js
