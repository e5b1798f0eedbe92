#!/usr/bin/env bash
# Lints the built manual pages with mandoc at warning level, and checks that
# each page's SEE ALSO names the others. scdoc opens
# every paragraph with .PP, even after a heading, which mandoc reports as a
# skipped macro; that alone is left out.
#
#   lint_manual_pages.sh MAN_DIR PAGE...
set -uo pipefail
dir="$1"
shift
command -v mandoc >/dev/null || { echo "mandoc is missing (scripts/setup.sh --tests installs it)"; exit 1; }
fail=0
for page in "$@"; do
  if [ ! -s "$dir/$page" ]; then
    echo "$page: not built"; fail=1; continue
  fi
  out=$(mandoc -T lint -W warning "$dir/$page" 2>&1 | grep -v 'skipping paragraph macro')
  if [ -n "$out" ]; then
    echo "$out"; fail=1
  fi
  # SEE ALSO names every other page.
  see_also=$(sed -n '/^\.SH SEE ALSO/,/^\.SH/p' "$dir/$page")
  for other in "$@"; do
    [ "$other" = "$page" ] && continue
    name=${other%.*}
    grep -qF "\\fB$name\\fR(${other##*.})" <<<"$see_also" ||
      { echo "$page: SEE ALSO does not name $name(${other##*.})"; fail=1; }
  done
done
exit $fail
