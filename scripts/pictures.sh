#!/usr/bin/env bash
# Remakes the README's pictures in docs/images/ from a caller's real session:
# the built door is started as a BBS starts it for a remote caller, a caller
# on a BBS terminal plays (tests/support/pictures/caller_pictures.cpp, whose
# terminal emulator is the tests' libvterm), and the caller's 80x25 screen
# at the version screen, the options menu and a lit cell of a game is drawn
# in the CP437 font by ansilove. Run it after a screen changes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --pictures
cmake -S . -B build -DPARROTONE_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target caller_pictures >/dev/null
screens="$(mktemp -d)"
trap 'rm -rf "$screens"' EXIT
build/tests/support/caller_pictures "$screens"
mkdir -p docs/images
for shot in version menu game; do
  ansilove -q -o "docs/images/$shot.png" "$screens/$shot.ans" >/dev/null
done
ls -l docs/images/{version,menu,game}.png
