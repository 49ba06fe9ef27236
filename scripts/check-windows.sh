#!/bin/sh
# The Windows twins of the platform files must at least compile.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
for f in $(find "$here/src" -name '*_windows.cpp' | sort); do
  x86_64-w64-mingw32-g++ -std=c++17 -fsyntax-only -I"$here/src" "$f"
done
echo "Windows files compile with mingw-w64"
