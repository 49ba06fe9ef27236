#!/bin/sh
# Runs the page's unit tests (plain node, unit/), then its end-to-end tests
# in Debian's chromium against the program named by PROGRAM. Installs the
# node packages first when they are missing or older than the lockfile.
set -eu
cd "$(dirname "$0")"
[ -n "${PROGRAM:-}" ] || { echo "PROGRAM must name the built proteggipdf executable" >&2; exit 2; }
[ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund
node --test unit/
exec node --test --test-concurrency=1 tests/*.test.js
