#!/usr/bin/env bash
# The include check passes on the tree as it is, and fails, naming the file,
# on a copy of it with one include that runs upward, across or to the
# operating system.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-includes.sh"
fail=0

if ! out=$("$check" "$root/src"); then
  echo "the tree breaks the order:"; echo "$out"; fail=1
fi

cases=(
  'term/output.cpp|#include "sysop/status_line.h"'
  'host/pc/uart16550.cpp|#include "host/console/renderer.h"'
  'host/lines/stream_line.cpp|#include "host/console/terminal.h"'
  'base/str255.h|#include "host/pc/video.h"'
  'gamehost/caller_name.cpp|#include "host/options.h"'
  'term/output.cpp|#include <unistd.h>'
  'scoreboard/bulletin.cpp|#include "sysop/chat.h"'
  'game/scores.cpp|#include "scoreboard/score_file.h"'
  'game/league_queue.cpp|#include "league/queue_file.h"'
  'league/queue_file.cpp|#include "game/league_queue.h"'
  'league/packet.cpp|#include "scoreboard/bulletin.h"'
  'league/league_toss.cpp|#include "term/outside_text.h"'
  'host/dos/record_replace.cpp|#include "league/league_steps.h"'
  'files/durable_file.cpp|#include "host/dos/files.h"'
  'gamehost/host_log.cpp|#include "host/dos/door_log.h"'
  'league/league_log.cpp|#include "host/dos/files.h"'
)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for case in "${cases[@]}"; do
  file=${case%%|*}
  line=${case#*|}
  rm -rf "$scratch/src" && cp -r "$root/src" "$scratch/src"
  echo "$line" >> "$scratch/src/$file"
  if out=$("$check" "$scratch/src"); then
    echo "not caught: $line in $file"; fail=1
  elif [[ "$out" != *"$file"* ]]; then
    echo "caught without naming $file: $out"; fail=1
  fi
done
exit $fail
