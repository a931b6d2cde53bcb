#!/usr/bin/env bash
# A short selection of dieharder's battery on the game's generator as `velmora-math stream`
# writes it (the full battery's result is in docs/mathematics.md). Skipped without dieharder.
set -u
MATH=$1
if ! command -v dieharder >/dev/null 2>&1; then
    echo "dieharder is not installed (apt-get install dieharder; make deps installs it): skipped"
    exit 77
fi
fails=0
# Reads one dieharder run's verdict lines; a missing or FAILED line fails.
verdicts() {
    local out
    out=$(dieharder -g 200 -d "$1" 2>&1 | grep -E '\|(  PASSED  |   WEAK   |  FAILED  )')
    [ -n "$out" ] || { echo "no verdict from test $1"; return 1; }
    echo "$out"
    ! echo "$out" | grep -q FAILED
}
# Birthdays, count the 1s in a stream, monobit, lagged sums: a few seconds in all.
for t in 0 8 100 203; do
    "$MATH" stream --seed 1 | verdicts "$t" || fails=$((fails + 1))
done
# The harness itself: a stream of zeros must read as failed.
if head -c 100000000 /dev/zero | verdicts 0 >/dev/null; then
    echo "FAIL: zeros passed the birthdays test"
    fails=$((fails + 1))
fi
[ $fails -eq 0 ] && echo "dieharder: the selection passed"
exit $((fails > 0))
