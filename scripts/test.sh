#!/usr/bin/env bash
# Builds and runs every test: a plain build, then an AddressSanitizer and
# UndefinedBehaviorSanitizer build, both with warnings as errors; then the
# Release build a packager makes, with the test of its .deb; then each fuzz
# target briefly (clang build; FUZZ_SECONDS per target, default 5). Tests
# are configured on explicitly, and a build in which no test ran fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
jobs="$(nproc)"
cmake -S . -B build -DPARROTONE_TESTS=ON -DPARROTONE_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure --no-tests=error -j"$jobs")
cmake -S . -B build-asan -DPARROTONE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DPARROTONE_TESTS=ON -DPARROTONE_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error -j"$jobs")
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPARROTONE_TESTS=ON -DPARROTONE_PACKAGE_TEST=ON >/dev/null
cmake --build build-release -j"$jobs"
(cd build-release && ctest --output-on-failure --no-tests=error -j"$jobs")
fuzz/run.sh -t "${FUZZ_SECONDS:-5}"
