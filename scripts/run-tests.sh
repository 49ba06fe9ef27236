#!/bin/sh
# Runs every test: the Windows files' syntax check, all unit and
# integration tests against the build in $1, the integration tests again
# against the Windows executable under Wine, the Windows build's unit tests
# (the cross build in $2) under Wine, then the Linux tests against a build
# with AddressSanitizer and UndefinedBehaviorSanitizer, where any report
# fails the run.
set -eu
build=$1
windows_build=$2
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$here/scripts/check-windows.sh"

echo "== Windows executable and unit tests =="
make -C "$here" windows
MINGW_DEPS=$("$here/scripts/windows/deps.sh") cmake --build "$windows_build" -j "$jobs"
cmake -S "$here" -B "$build" -DWINDOWS_EXE="$here/dist/proteggipdf.exe" >/dev/null

echo "== tests =="
(cd "$build" && ctest --output-on-failure -j "$jobs")

echo "== Windows unit tests under Wine =="
(cd "$windows_build" && ctest --output-on-failure -j "$jobs")

echo "== tests with sanitizers =="
sanitized="$build-sanitized"
cmake -S "$here" -B "$sanitized" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
cmake --build "$sanitized" -j "$jobs"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$sanitized" && ctest --output-on-failure -j "$jobs" -LE no-sanitizer)

echo "== fuzz targets, fixed runs =="
FUZZ_BUILD="$build-fuzz" "$here/fuzz/run.sh" check
