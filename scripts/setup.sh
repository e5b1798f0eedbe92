#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, when missing;
# with --pictures also ansilove, which only scripts/pictures.sh uses.
set -euo pipefail
# The build, the tests, the fuzzers; the manual pages (scdoc, and mandoc to
# lint them), JSON for the score bulletin and the league, libsodium for the
# league's signatures, and dpkg-dev for the .deb.
packages=(g++ cmake make pkg-config libncurses-dev libtelnet-dev libvterm-dev libgtest-dev clang libclang-rt-dev
          scdoc mandoc nlohmann-json3-dev libsodium-dev dpkg-dev
          binkd                                                          # the league's mailer test
          libwebsockets-dev                                              # the game host's web page and WebSocket
          libssh-dev openssh-client                                      # the game host's SSH callers, and their tests
          chromium chromium-driver python3-selenium python3-websockets)  # the web page's tests
# npm fetches the page's terminal (xterm.js) at build time; a Node.js that
# brings its own npm is kept.
command -v npm >/dev/null || packages+=(npm)
if [ "${1:-}" = "--pictures" ]; then packages+=(ansilove); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get install -y "${missing[@]}" >/dev/null 2>&1 || {
    $sudo apt-get update >/dev/null
    $sudo apt-get install -y "${missing[@]}" >/dev/null
  }
fi
