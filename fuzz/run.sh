#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a given time on
# its corpus.
#
#   fuzz/run.sh [-t SECONDS] [-b BUILD_DIR] [--keep] [TARGET ...]
#
# -t       seconds per target (default 60)
# -b       build directory (default build-fuzz)
# --keep   merge the new inputs a run found into fuzz/corpus/TARGET
# TARGET   names such as emulator_fuzz; default: every target
#
# fuzz/corpus/TARGET holds the seeds and every input that once found a fault;
# a run starts from them and writes what it finds to BUILD_DIR/corpus/TARGET.
# A crash, a hang or a sanitizer report stops that target, leaves the input
# in BUILD_DIR/crashes/TARGET and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
build=build-fuzz
keep=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds="$2"; shift 2 ;;
    -b) build="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

CC=clang CXX=clang++ cmake -S . -B "$build" -DPARROTONE_FUZZ=ON -DPARROTONE_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_targets -j"$(nproc)" >/dev/null

if [ ${#targets[@]} -eq 0 ]; then
  for path in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$path")"); done
fi

build_path="$(cd "$build" && pwd)"
failed=0
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  if [ ! -x "$binary" ]; then
    echo "$target: no such target in $build/fuzz" >&2
    failed=1
    continue
  fi
  # Absolute paths: targets that run the program change the current directory.
  seeds="$PWD/fuzz/corpus/$target"
  work="$build_path/corpus/$target"
  crashes="$build_path/crashes/$target"
  log="$build_path/logs/$target.log"
  mkdir -p "$seeds" "$work" "$crashes" "$(dirname "$log")"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$crashes/")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="$PWD/fuzz/$target.dict")
  if "$binary" "${options[@]}" "$work" "$seeds" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    echo "$target: ${runs:-?} inputs in ${seconds} s, no fault"
  else
    failed=1
    echo "$target: FAULT (log $log, input in $crashes/)"
    grep -E 'ERROR:|SUMMARY:|runtime error|Test unit written' "$log" | head -20 || tail -20 "$log"
  fi
  if [ "$keep" -eq 1 ]; then
    "$binary" -merge=1 "$seeds" "$work" >>"$log" 2>&1 || true
  fi
done
exit "$failed"
