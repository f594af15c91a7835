#!/bin/sh
# Runs a benchmark program with one side of its comparison broken on purpose (VEX_BENCH_BREAK=1,
# see SidesCheck.h) at its smoke volume: it must see the difference and exit 1. An exit of 0
# means the program compares nothing or ignores its comparison; any other exit is a crash.
#   expect_difference.sh <program> [<arguments> ...]
"$@"
rc=$?
case $rc in
1) echo "BROKEN SIDE SEEN: the program exits 1"; exit 0 ;;
0) echo "NOT SEEN: $1 exits 0 with a side of its comparison broken (VEX_BENCH_BREAK=1): it must compare its sides through SidesCheck.h and return SidesExit()"; exit 1 ;;
*) echo "CRASHED: $1 ended with exit code $rc with a side of its comparison broken"; exit 1 ;;
esac
