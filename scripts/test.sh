#!/usr/bin/env bash
# Builds and runs every test: a plain build, then an AddressSanitizer and
# UndefinedBehaviorSanitizer build, then each fuzz target briefly (clang
# build; FUZZ_SECONDS per target, default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
cmake -S . -B build-asan -DPARROTONE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")
fuzz/run.sh -t "${FUZZ_SECONDS:-5}"
