#!/bin/bash
# "make screenshots": the pictures of screenshots/ drawn again by the tests that draw them, on a
# display server of their own (xvfb-run, Debian's xvfb), and compared with the committed ones, so
# a committed picture is never other than what the program shows.
#
#   screenshots.sh <build folder> [--update]
#
# For each picture of screenshots/, the test sources that name it (without ".png" or with) give
# their test suites; those tests run with VEX_SCREENSHOT_DIR set to a temporary folder. Each
# committed picture is compared with its fresh drawing by picture_diff (of the build), which
# forgives anti-aliasing but not a changed text, line or colour. The pictures that differ, and
# those their tests did not draw, are listed and the script fails; with --update ("make
# screenshots UPDATE=1") the pictures that differ are replaced by their fresh drawings instead. A
# picture that no test names is listed at the end and left as it is.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
update=0
[ "${2:-}" = "--update" ] && update=1
root=$(cd "$(dirname "$0")/.." && pwd)
shots="$root/screenshots"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

suites=()
orphans=()
for picture in "$shots"/*.png; do
  name=$(basename "$picture")
  files=$(grep -rlF --include="*.cpp" "${name%.png}" "$root/tests" || true)
  if [ -z "$files" ]; then
    orphans+=("$name")
    continue
  fi
  for f in $files; do
    while read -r suite; do
      suites+=("$suite")
    done < <(sed -n 's/^TEST\(_F\|_P\)\?(\([A-Za-z0-9_]*\),.*/\2/p' "$f" | sort -u)
  done
done
if [ ${#suites[@]} -eq 0 ]; then
  echo "no test draws a picture of screenshots/"
  exit 1
fi
pattern="^($(printf '%s\n' "${suites[@]}" | sort -u | paste -sd'|'))\\."

# The tests' processes start on the pictures' own day (libfaketime, Debian's libfaketime; the
# clock runs on from there, the monotonic clock stays the machine's): a date the database computes
# (current_date in a statement, which no test can set) is then the same in every drawing.
day="${VEX_SCREENSHOT_DAY:-2026-12-18 12:00:00}"
faketime=""
for lib in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
  [ -f "$lib" ] && { faketime="$lib"; break; }
done
if [ -z "$faketime" ]; then
  echo "libfaketime is not installed (tools/deps.sh installs it)"
  exit 1
fi

# One test at a time: a picture taken from the screen would show the windows of a test beside it.
cd "$build"
VEX_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 \
  xvfb-run -a -s "-screen 0 1600x1000x24" \
  env LD_PRELOAD="$faketime" FAKETIME="@$day" FAKETIME_DONT_FAKE_MONOTONIC=1 \
  ctest -R "$pattern" -j 1 --output-on-failure

diff="$build/bin/picture_diff"
[ -x "$diff" ] || diff=$(find "$build" -name picture_diff -type f -perm -u+x | head -n 1)
if [ -z "$diff" ] || [ ! -x "$diff" ]; then
  echo "picture_diff is not built (cmake --build $build --target picture_diff)"
  exit 1
fi

same=0
made=0
differ=()
undrawn=()
for picture in "$shots"/*.png; do
  name=$(basename "$picture")
  if printf '%s\n' "${orphans[@]}" | grep -qxF "$name"; then
    continue
  fi
  if [ ! -f "$out/$name" ]; then
    undrawn+=("$name")
    continue
  fi
  if why=$("$diff" "$picture" "$out/$name"); then
    same=$((same + 1))
  elif [ $update -eq 1 ]; then
    cp "$out/$name" "$picture"
    made=$((made + 1))
    echo "drawn again: $name ($why)"
  else
    differ+=("$name: $why")
  fi
done
echo "$same picture(s) of screenshots/ as their tests draw them"
[ $update -eq 1 ] && echo "$made picture(s) of screenshots/ replaced by their fresh drawing"
if [ ${#orphans[@]} -gt 0 ]; then
  echo "no test names these, left as they are: ${orphans[*]}"
fi
status=0
if [ ${#undrawn[@]} -gt 0 ]; then
  echo "named by a test, but not drawn by this run: ${undrawn[*]}"
  status=1
fi
if [ ${#differ[@]} -gt 0 ]; then
  echo "differ from what their tests draw now (make screenshots UPDATE=1 draws them again):"
  printf '  %s\n' "${differ[@]}"
  status=1
fi
exit $status
