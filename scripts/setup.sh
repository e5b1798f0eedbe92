#!/usr/bin/env bash
# Installs what is missing from Debian's packages: what building and playing
# need; with --tests also what the tests need (scripts/test.sh); with
# --pictures also what scripts/pictures.sh needs (the tests' build and
# ansilove).
#
#   setup.sh [--tests] [--pictures]
set -euo pipefail

# Building and playing: the compiler and build tools, terminfo, telnet, JSON
# for the score bulletin and the league, libsodium for the league's
# signatures, libwebsockets for the game host's web page, libssh for its SSH
# callers, and scdoc for the manual pages.
build_packages=(g++ cmake make pkg-config libncurses-dev libtelnet-dev nlohmann-json3-dev libsodium-dev
                libwebsockets-dev libssh-dev scdoc
                console-data python3-fonttools)  # the web page's VGA font, made from the console's
# npm fetches the web page's terminal (xterm.js) at build time; a Node.js
# that brings its own npm is kept.
command -v npm >/dev/null || build_packages+=(npm)

# The tests, one line per purpose.
test_packages=(libgtest-dev libvterm-dev                   # the test framework and the callers' terminal
               clang libclang-rt-dev                       # the fuzz targets
               mandoc                                      # the manual pages' linter
               dpkg-dev lintian                            # the .deb (cpack) and its lint
               systemd                                     # systemd-analyze, for the game host's unit
               binkd                                       # the league's mailer test
               rsh-redone-client                           # rlogin, an RLogin caller in the tests
               openssh-client                              # ssh and ssh-keyscan, SSH callers in the tests
               iproute2 nftables procps                    # the league's faulty-network test: ip netns, tc, nft, sysctl
               chromium chromium-driver python3-selenium python3-websockets python3-pil)  # the web page's tests

# The README's pictures.
picture_packages=(ansilove)

packages=("${build_packages[@]}")
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=("${test_packages[@]}") ;;
    --pictures) packages+=("${test_packages[@]}" "${picture_packages[@]}") ;;
    *) echo "usage: $0 [--tests] [--pictures]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  # console-data asks about the keymap; unasked, it leaves the keymap alone.
  install=($sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}")
  "${install[@]}" >/dev/null 2>&1 || {
    $sudo apt-get update >/dev/null
    "${install[@]}" >/dev/null
  }
fi
