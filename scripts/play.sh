#!/usr/bin/env bash
# Builds the door and starts a local logon on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DPARROTONE_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
mkdir -p run
cd run
exec ../build/parrotone ../config/local.cfg /L
