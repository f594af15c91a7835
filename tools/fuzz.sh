#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang and the address and undefined-behaviour
# sanitizers in a build folder of their own, runs each for the given seconds over a working copy
# of its seed corpus, and prints per harness the inputs run and any crash, leak, timeout or
# out-of-memory input the fuzzer saved. Undefined behaviour stops the harness (halt_on_error), and
# a "runtime error" line in its log is a finding whatever the exit status. Exit status 1 when
# anything was found.
#   tools/fuzz.sh [build folder (build-fuzz)] [seconds per harness (60)] [build jobs]
set -u
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
SECONDS_EACH=${2:-60}
JOBS=${3:-$(nproc)}

case "$SECONDS_EACH" in
  ''|*[!0-9]*) echo "FUZZ_SECONDS должно быть целым числом секунд: $SECONDS_EACH" >&2; exit 2 ;;
esac

if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_FUZZ=ON \
    || { echo "Не удалось настроить сборку $BUILD" >&2; exit 2; }
fi
cmake --build "$BUILD" --target fuzz_harnesses -j "$JOBS" || { echo "Не удалось собрать программы фаззинга" >&2; exit 2; }

WORK="$BUILD/fuzz"
HARNESSES=$(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
found=0
rows=()
for h in $HARNESSES; do
  corpus="$WORK/corpus/$h"
  findings="$WORK/findings/$h"
  mkdir -p "$corpus" "$findings"
  log="$WORK/$h.log"
  before=$(ls "$findings" | sort)
  # The seeds stay as they are in the repository; new inputs go to the working corpus.
  LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" "$BUILD/bin/$h" "$corpus" tests/fuzz/corpus/"$h" \
    -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  [ -n "$runs" ] || runs=$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#')
  new=$(comm -13 <(echo "$before") <(ls "$findings" | sort) | grep -v '^$')
  result="no findings"
  if [ "$rc" -ne 0 ] || [ -n "$new" ] || grep -q 'runtime error' "$log"; then
    found=1
    kind=$(grep -o -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer): [a-zA-Z-]*|runtime error: .*|round trip failed: .*|foreign exception escaped.*' "$log" | head -1)
    saved=""
    for f in $new; do saved="$saved $findings/$f"; done
    result="FINDING (exit $rc) ${kind:-see $log}:${saved:- no input saved, see $log}"
  fi
  rows+=("$(printf '%-16s %12s  %s' "$h" "${runs:-0}" "$result")")
done

echo
printf '%-16s %12s  %s\n' "harness" "runs" "result ($SECONDS_EACH s each)"
for r in "${rows[@]}"; do echo "$r"; done
exit $found
