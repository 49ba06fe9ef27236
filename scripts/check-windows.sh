#!/bin/sh
# A quick check, without the cross-built libraries, that the Windows twins
# of the platform files compile; make test builds the whole Windows program
# instead. POCO's
# headers are the Debian ones (the same version as the Windows build's);
# they include two Windows headers with capitals, which the mingw-w64
# headers spell in lower case.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
include=$(mktemp -d)
trap 'rm -rf "$include"' EXIT
ln -s /usr/include/Poco "$include/Poco"
ln -s /usr/include/x86_64-linux-gnu/curl "$include/curl"
echo '#include <winsock2.h>' > "$include/Winsock2.h"
echo '#include <iphlpapi.h>' > "$include/Iphlpapi.h"
for f in $(find "$here/src" -name '*_windows.cpp' | sort); do
  x86_64-w64-mingw32-g++-posix -std=c++17 -fsyntax-only -I"$here/src" -I"$include" "$f"
done
echo "Windows files compile with mingw-w64"
