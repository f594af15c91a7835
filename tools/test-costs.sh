#!/usr/bin/env bash
# Writes tests/ctest_costs.txt, the record of test times that a build which has never run its tests
# starts from (CMakeLists.txt copies it into the build's Testing/Temporary/CTestCostData.txt), from
# the record CTest keeps in a build that has run them all: every test that took a second or more,
# in CTest's own format ("<name> <runs> <seconds>", then "---"), sorted by name. Run it after a
# whole "make test" on a quiet machine.
#   tools/test-costs.sh [BUILD]     BUILD defaults to build
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
record="${1:-$src/build}/Testing/Temporary/CTestCostData.txt"
[ -f "$record" ] || { echo "no record of test times: $record" >&2; exit 1; }
out="$src/tests/ctest_costs.txt"
{
  awk '$0 == "---" { exit } NF == 3 && $3 + 0 >= 1 { printf "%s 1 %.1f\n", $1, $3 }' "$record" | LC_ALL=C sort
  echo "---"
} > "$out"
echo "$(($(wc -l < "$out") - 1)) test(s) in $out"
