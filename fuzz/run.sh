#!/bin/sh
# Builds the fuzz targets with clang and runs them from a fresh seed corpus.
#
#   fuzz/run.sh check              every target for its fixed number of runs
#                                  (the short check of `make test`)
#   fuzz/run.sh SECONDS [TARGET]   every target, or one, for SECONDS each;
#                                  the grown corpus stays in build-fuzz/corpus
#
# A finding (crash, sanitizer report, broken property, time-out, leak) fails
# the run; libFuzzer leaves the input as build-fuzz/findings/crash-* (or
# timeout-*, leak-*). Turn each into a seed of fuzz/make_corpus.py once fixed.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$here/build-fuzz}
mode=${1:?usage: run.sh check | run.sh SECONDS [TARGET]}

cmake -S "$here/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

seeds="$build/seeds"
rm -rf "$seeds"
/usr/bin/python3 "$here/fuzz/make_corpus.py" "$seeds"
mkdir -p "$build/findings" "$build/corpus"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs in the check: enough to go well past the seeds, small enough that
# the slowest target (qpdf on every input) stays within about a minute.
check_runs() {
  case "$1" in
    fuzz_protect_pipeline) echo 400 ;;
    fuzz_settings_load|fuzz_unseal|fuzz_mail_addresses) echo 4000 ;;
    *) echo 20000 ;;
  esac
}

# run_target NAME FLAGS...: one target; its log is shown only when it fails.
run_target() {
  name=$1
  shift
  log="$build/findings/$name.log"
  if "$build/$name" -timeout=30 -rss_limit_mb=2048 -artifact_prefix="$build/findings/" \
      "$@" >"$log" 2>&1; then
    echo "$name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
  else
    echo "$name: FAILED" >&2
    tail -n 60 "$log" >&2
    return 1
  fi
}

targets=$(cd "$build" && ls fuzz_* | grep -v '\.' )
if [ "$mode" = check ]; then
  failed=0
  for name in $targets; do
    scratch=$(mktemp -d)
    run_target "$name" -runs="$(check_runs "$name")" "$scratch" "$seeds/$name" || failed=1
    rm -rf "$scratch"
  done
  exit $failed
fi

[ -n "${2:-}" ] && targets=$2
for name in $targets; do
  mkdir -p "$build/corpus/$name"
  run_target "$name" -max_total_time="$mode" "$build/corpus/$name" "$seeds/$name"
done
