#!/bin/sh
# Stand-in for the updater in the hand-over tests: records how many arguments it got, the
# argument line and its standard input in the folder QRX_TEST_UPDATE_RECORD names, then marks
# the record complete.
record="$QRX_TEST_UPDATE_RECORD"
[ -n "$record" ] || exit 1
printf '%s' "$#" > "$record/count"
printf '%s' "$1" > "$record/argument"
cat > "$record/stdin"
touch "$record/done"
