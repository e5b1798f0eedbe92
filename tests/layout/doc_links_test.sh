#!/usr/bin/env bash
# Every relative link in the documentation (the README, docs/, bench/ and
# the samples), and every path written in backquotes that starts with ../,
# names a file or folder inside the repository. Prints each that does
# not; exits 1 when there is one.
#
#   doc_links_test.sh [ROOT]
set -uo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
cd "$root"
fail=0

# FILE<TAB>TARGET for each link target: [text](target) and `../x`.
targets() {
  local file
  for file in README.md docs/*.md bench/README.md $(find examples -type f | sort); do
    [ -f "$file" ] || continue
    grep -oE '\]\([^) ]+\)' "$file" | sed -E 's/^\]\((.*)\)$/\1/' | sed "s|^|$file\t|"
    grep -oE '`\.\./[^` ]+`' "$file" | tr -d '`' | sed "s|^|$file\t|"
  done
}

while IFS=$'\t' read -r file target; do
  case "$target" in
    http://* | https://* | mailto:* | '#'*) continue ;;
  esac
  path="${target%%#*}"
  [ -n "$path" ] || continue
  resolved=$(realpath -m "$(dirname "$file")/$path")
  if [[ "$resolved" != "$root" && "$resolved" != "$root"/* ]]; then
    echo "$file: $target points outside the repository"; fail=1
  elif [ ! -e "$resolved" ]; then
    echo "$file: $target names nothing in the repository"; fail=1
  fi
done < <(targets)
exit $fail
