#!/usr/bin/env bash
# Holds the rooms of src/ to the house's order: a file includes headers of
# its own room and of the rooms below it only, never one above or beside
# it; and only the host's rooms (and the game host) include headers of the
# operating system. Prints every include that breaks the order; exits 1
# when there is one.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
cd "$src"

lower="base files host/pc host/dos host/lines host/console host"
declare -A allowed=(
  [base]="base"
  [files]="files"
  [host/pc]="base host/pc"
  [host/dos]="base files host/pc host/dos"
  [host/lines]="base host/pc host/lines"
  [host/console]="base host/pc host/console"
  [host]="$lower"
  [serial]="$lower serial"
  [term]="$lower serial term"
  [sysop]="$lower serial term sysop"
  [door]="$lower serial term sysop door"
  [game]="$lower serial term sysop door game"
  [gamehost]="base files host/pc host/lines gamehost"
  [league]="base files league"
  [scoreboard]="base files host/pc host/dos term game league scoreboard"
)
# Rooms that stand above the real machine: the C++ library only.
no_system_headers=" base host/pc serial term sysop door game "

# The room of a path, into $room: its folder, or its first two folders
# under host/; empty for the programs' entry files, which may include
# anything.
room_of() {
  case "$1" in
    host/pc/* | host/dos/* | host/lines/* | host/console/*) room="${1%/*}" ;;
    */*) room="${1%%/*}" ;;
    *) room="" ;;
  esac
}

bad=0
# Every include line of the tree, as FILE:#include ...
while IFS= read -r hit; do
  file="${hit%%:*}"
  file="${file#./}"
  line="${hit#*:}"
  room_of "$file"
  from=$room
  [ -n "$from" ] || continue
  if [[ "$line" == '#include "'* ]]; then
    target=${line#*\"}
    target=${target%%\"*}
    room_of "$target"
    if [[ " ${allowed[$from]:-} " != *" $room "* ]]; then
      echo "$file: includes $target ($room is not below $from)"
      bad=1
    fi
  elif [[ "$line" =~ ^\#include\ \<[^\>]*\.h\> && "$no_system_headers" == *" $from "* ]]; then
    echo "$file: $line (only the host's rooms include system headers)"
    bad=1
  fi
done < <(grep -rE --include='*.cpp' --include='*.h' '^#include ' . | sort)
exit $bad
