#!/usr/bin/env bash
# The game host's systemd unit, as an install under another prefix makes it:
# it starts the parrotone-host of that install, and systemd-analyze scores
# its exposure at most 2.0.
#
#   systemd_unit_test.sh BUILD_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
analyze=$(PATH="$PATH:/usr/bin" command -v systemd-analyze) ||
  { echo "systemd-analyze is missing (scripts/setup.sh --tests installs systemd)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=/opt/parrotone-test
if ! DESTDIR="$scratch/root" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"; exit 1
fi
unit="$scratch/root$prefix/share/parrotone/examples/systemd/parrotone-host.service"
[ -f "$unit" ] || { echo "no unit installed at $unit"; exit 1; }
fail=0

program=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
[ -x "$scratch/root$program" ] || { echo "ExecStart names $program, which the install does not hold"; fail=1; }

report=$("$analyze" security --offline=yes "$unit" 2>&1)
score=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$report")
if [ -z "$score" ]; then
  echo "systemd-analyze gave no score: $report"; fail=1
elif ! awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }'; then
  echo "exposure $score is above 2.0:"; grep '✗' <<<"$report"; fail=1
fi
exit $fail
