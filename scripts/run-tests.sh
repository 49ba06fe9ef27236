#!/bin/sh
# Runs every test against the build in $1: the Windows files' syntax check,
# then all unit and integration tests through ctest.
set -eu
build=$1
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/check-windows.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
