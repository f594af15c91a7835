#!/bin/bash
# "make screenshots": the pictures of screenshots/ made again by the tests that draw them, on a
# display server of their own (xvfb-run, Debian's xvfb), so a committed picture is never older
# than the code it shows.
#
#   screenshots.sh <build folder>
#
# For each picture of screenshots/, the test sources that name it (without ".png" or with) give
# their test suites; those
# tests run with VEX_SCREENSHOT_DIR set to a temporary folder, and every picture of screenshots/
# found there replaces the committed one. A picture that no test names is listed at the end and
# left as it is.
set -euo pipefail

build=${1:-build}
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

# One test at a time: a picture taken from the screen would show the windows of a test beside it.
cd "$build"
VEX_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 \
  xvfb-run -a -s "-screen 0 1600x1000x24" ctest -R "$pattern" -j 1 --output-on-failure

made=0
for picture in "$shots"/*.png; do
  name=$(basename "$picture")
  if [ -f "$out/$name" ]; then
    cp "$out/$name" "$picture"
    made=$((made + 1))
  fi
done
echo "$made picture(s) of screenshots/ made again"
if [ ${#orphans[@]} -gt 0 ]; then
  echo "no test names these, left as they are: ${orphans[*]}"
fi
