#!/usr/bin/env bash
# Every program's --help succeeds and fits the 80 columns of the terminal
# a door is made for; prints each line that does not.
#
#   help_width_test.sh PROGRAM...
set -uo pipefail
fail=0
for program in "$@"; do
  name=$(basename "$program")
  if ! help=$("$program" --help 2>&1); then
    echo "$name --help failed: $help"; fail=1; continue
  fi
  [ -n "$help" ] || { echo "$name --help printed nothing"; fail=1; }
  wide=$(LC_ALL=C.UTF-8 awk -v name="$name" 'length($0) > 80 { print name ": " length($0) " columns: " $0 }' <<<"$help")
  [ -z "$wide" ] || { echo "$wide"; fail=1; }
done
exit $fail
