#!/usr/bin/env bash
# What CI does, timed: clones the repository's committed state into a temporary folder and runs
# "make test" there, its three steps one after another (configure with the install check, build,
# tests) each under /usr/bin/time -v, then prints per step and in all the wall time and the CPU
# time (user + sys of everything the step started), the compiler cache's hit rate for that run
# and the machine's load average before and after (other work on the machine stretches the wall
# times, hardly the CPU times).
#   tools/ci-time.sh [JOBS]     JOBS defaults to the number of cores; JOBS=2 is a two-core machine.
# EMPTY_CACHE=1 builds with an empty compiler cache of the run's own (in the temporary folder),
# as a new machine does; the shared cache is neither read nor filled.
# The clone is removed at the end unless KEEP=1. Not part of "make test".
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-$(nproc)}"
work="$(mktemp -d /tmp/vexlager-ci.XXXXXX)"
trap '[ "${KEEP:-0}" = 1 ] || rm -rf "$work"' EXIT

git clone -q "$src" "$work/clone"
# The run's own cache statistics, apart from other builds on the machine at the same time.
export CCACHE_STATSLOG="$work/ccache-stats.log"
if [ "${EMPTY_CACHE:-0}" = 1 ]; then
  export CCACHE_DIR="$work/ccache"
  mkdir -p "$CCACHE_DIR"
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)
rc=0
steps=(configure build test)
for step in "${steps[@]}"; do
  set +e
  /usr/bin/time -v -o "$work/time-$step.txt" make -C "$work/clone" "$step" JOBS="$jobs" >> "$work/make.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -40 "$work/make.log"
    break
  fi
done
load_after=$(load)

field() { grep -F "$2" "$work/time-$1.txt" 2>/dev/null | sed 's/.*: //'; }
# Elapsed time as printed by time -v ([h:]mm:ss.ss) in seconds.
seconds() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.1f", s }'; }
clock() { awk '{ s = int($1 + 0.5); printf "%d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60 }'; }
wall_all=0; cpu_all=0
echo "clone:        $work/clone (JOBS=$jobs$([ "${EMPTY_CACHE:-0}" = 1 ] && echo ", empty compiler cache"))"
echo "make test:    exit code $rc"
for step in "${steps[@]}"; do
  [ -s "$work/time-$step.txt" ] || continue
  wall=$(field "$step" "Elapsed (wall clock) time" | seconds)
  user=$(field "$step" "User time (seconds)"); sys=$(field "$step" "System time (seconds)")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN{printf "%.1f", u+s}')
  printf "%-13s %s wall, CPU %s s (user %s s, sys %s s)\n" "$step:" "$(echo "$wall" | clock)" "$cpu" "$user" "$sys"
  wall_all=$(awk -v a="$wall_all" -v b="$wall" 'BEGIN{print a+b}')
  cpu_all=$(awk -v a="$cpu_all" -v b="$cpu" 'BEGIN{print a+b}')
done
echo "wall time:    $(echo "$wall_all" | clock)"
echo "CPU time:     $cpu_all s"
echo "load average: $load_before before, $load_after after ($(nproc) cores)"
tests=$(grep -E "tests passed|tests failed" "$work/make.log" | tail -1 || true)
[ -n "$tests" ] && echo "tests:        $tests"
total=$(grep -E "^Total Test time" "$work/make.log" | tail -1 || true)
[ -n "$total" ] && echo "test run:     ${total#Total Test time (real) = }"
if command -v ccache >/dev/null && [ -f "$CCACHE_STATSLOG" ]; then
  ccache --show-log-stats | grep -E "^ *(Hits|Misses):" | head -2 | sed 's/^ */ccache /'
fi
exit $rc
