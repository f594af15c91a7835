#!/usr/bin/env bash
# What CI does, timed: clones the repository's committed state into a temporary folder and runs
# "make test" there under /usr/bin/time -v, then prints the wall time, the CPU time (user + sys of
# everything the run started) and the compiler cache's hit rate for that run.
#   tools/ci-time.sh [JOBS]     JOBS defaults to the number of cores; JOBS=2 is a two-core machine.
# The clone is removed at the end unless KEEP=1. Not part of "make test".
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-$(nproc)}"
work="$(mktemp -d /tmp/vexlager-ci.XXXXXX)"
trap '[ "${KEEP:-0}" = 1 ] || rm -rf "$work"' EXIT

git clone -q "$src" "$work/clone"
# The run's own cache statistics, apart from other builds on the machine at the same time.
export CCACHE_STATSLOG="$work/ccache-stats.log"
set +e
/usr/bin/time -v -o "$work/time.txt" make -C "$work/clone" test JOBS="$jobs" > "$work/make.log" 2>&1
rc=$?
set -e
[ $rc -eq 0 ] || tail -40 "$work/make.log"

field() { grep -F "$1" "$work/time.txt" | sed 's/.*: //'; }
user=$(field "User time (seconds)"); sys=$(field "System time (seconds)")
echo "clone:        $work/clone (JOBS=$jobs)"
echo "make test:    exit code $rc"
echo "wall time:    $(field "Elapsed (wall clock) time")"
echo "CPU time:     $(awk -v u="$user" -v s="$sys" 'BEGIN{printf "%.1f", u+s}') s (user $user s, sys $sys s)"
echo "peak memory:  $(field "Maximum resident set size") KB (largest single process)"
tests=$(grep -E "tests passed|tests failed" "$work/make.log" | tail -1 || true)
[ -n "$tests" ] && echo "tests:        $tests"
total=$(grep -E "^Total Test time" "$work/make.log" | tail -1 || true)
[ -n "$total" ] && echo "test run:     ${total#Total Test time (real) = }"
if command -v ccache >/dev/null && [ -f "$CCACHE_STATSLOG" ]; then
  ccache --show-log-stats | grep -E "^ *(Hits|Misses):" | head -2 | sed 's/^ */ccache /'
fi
exit $rc
