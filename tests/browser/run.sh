#!/bin/sh
# Runs the page's end-to-end tests in Debian's chromium against the program
# named by PROGRAM. Installs the node packages first when they are missing.
set -eu
cd "$(dirname "$0")"
[ -n "${PROGRAM:-}" ] || { echo "PROGRAM must name the built proteggipdf executable" >&2; exit 2; }
[ -d node_modules ] || npm ci --no-audit --no-fund
exec node --test --test-concurrency=1 tests/*.test.js
