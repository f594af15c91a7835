#!/bin/sh
# Runs the tests of one GoogleTest suite in one process and lets CTest report each test apart.
#
#   suite_run.sh run <test binary> <suite> <folder> [<negative filter>]
#     The suite's tests in one process (the binary's start-up, the Qt application and the
#     attachment paid once), its output split per test into <folder>/<test>.txt, which each test's
#     own CTest test prints; CTest reads the test's result from GoogleTest's closing line for it in
#     that text (cmake/VexSuiteTests.cmake), so reporting a test costs one "cat" and no shell. A test
#     the process never finished (a crash, an abort) and every test after it run again alone, each
#     in its own process, as they would without the suite's process; its text then holds both runs,
#     and the test that ended the process fails even when it passes alone (its last line says so).
#     Until the run has finished, each test's text says that it has no result. The negative filter
#     ("-a.b:c.d") leaves tests out as discovery did. Exits 0 once every listed test has a result.
set -u

file_of() { printf '%s/%s' "$1" "$(printf '%s' "$2" | tr '/' '%')"; }

# Splits a GoogleTest output on standard input into per-test files under the folder.
split_output() {
  awk -v dir="$1" '
    function fname(t) { gsub("/", "%", t); return dir "/" t }
    /^\[ RUN      \] / { cur = $4; out = fname(cur) ".out"; print > out; next }
    /^\[       OK \] / || /^\[  FAILED  \] / || /^\[  SKIPPED \] / {
      if (cur != "" && $4 == cur) {
        print > out; close(out)
        rc = fname(cur) ".rc"
        if ($0 ~ /^\[       OK \]/) print "0" > rc
        else if ($0 ~ /^\[  SKIPPED \]/) print "skip" > rc
        else print "1" > rc
        close(rc); cur = ""
      }
      next
    }
    { if (cur != "") print > out }
  '
}

case "${1:-}" in
run)
  exe=$2 suite=$3 dir=$4 neg=${5:-}
  rm -rf "$dir" && mkdir -p "$dir" || exit 1
  "$exe" --gtest_list_tests "--gtest_filter=$suite.*$neg" 2>/dev/null |
    awk -v s="$suite." '/^  / { t = $1; print s t }' > "$dir/tests"
  if [ ! -s "$dir/tests" ]; then
    echo "no test of $suite listed by $exe"
    exit 1
  fi
  while read -r t; do
    echo "$t: no result; its suite's run (the test named after the suite) did not finish" > "$(file_of "$dir" "$t").txt"
  done < "$dir/tests"
  "$exe" "--gtest_filter=$suite.*$neg" > "$dir/suite.log" 2>&1
  rc=$?
  split_output "$dir" < "$dir/suite.log"
  grep -E '^\[(==========|  PASSED  |  FAILED  )\]' "$dir/suite.log" | tail -n 3
  # Whatever the process left without a result runs alone.
  while read -r t; do
    f=$(file_of "$dir" "$t")
    [ -f "$f.rc" ] && continue
    if [ -f "$f.out" ]; then
      echo "$t: the suite's process ended during this test (exit code $rc); run again alone"
      mv "$f.out" "$f.in-suite"
    fi
    "$exe" "--gtest_filter=$t" > "$f.alone" 2>&1
    split_output "$dir" < "$f.alone"
    if [ ! -f "$f.rc" ]; then
      cat "$f.alone" > "$f.out"
      echo 1 > "$f.rc"
    fi
    # A test that ended the suite's process fails, whatever its run alone says: the crash is real,
    # it only needs what ran before it. Its closing line says how it went alone, so the order that
    # makes it crash can be looked for.
    if [ -f "$f.in-suite" ]; then
      if [ "$(cat "$f.rc")" = "0" ]; then alone="it passed alone"; else alone="it failed alone too"; fi
      echo "[  FAILED  ] $t (the suite's process ended during this test, exit code $rc; $alone:" \
           "it depends on the tests run before it in that process)" >> "$f.out"
      echo 1 > "$f.rc"
    fi
  done < "$dir/tests"
  # Each test's text as its CTest test prints it.
  while read -r t; do
    f=$(file_of "$dir" "$t")
    if [ -f "$f.in-suite" ]; then
      { echo "--- in the suite's process:"; cat "$f.in-suite"; echo "--- alone:"; cat "$f.out"; } > "$f.txt"
    else
      cp "$f.out" "$f.txt"
    fi
  done < "$dir/tests"
  exit 0
  ;;
*)
  echo "usage: suite_run.sh run <binary> <suite> <folder> [<negative filter>]" >&2
  exit 2
  ;;
esac
