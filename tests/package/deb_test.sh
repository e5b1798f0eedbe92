#!/usr/bin/env bash
# Builds the .deb from a build directory with CPack, lints it with lintian,
# checks what it holds and unpacks it into a scratch root (no root needed),
# where the installed programs must start. LOADED names the sonames the door
# opens at run time, which no NEEDED entry shows.
#
#   deb_test.sh BUILD_DIR [LOADED...]
set -uo pipefail
build="$(cd "$1" && pwd)"
shift
loaded=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
say() { echo "$*"; fail=1; }

if ! (cd "$scratch" && cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" >cpack.log 2>&1); then
  cat "$scratch/cpack.log"; exit 1
fi
deb=$(ls "$scratch"/out/parrotone_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "no parrotone_*.deb made"; exit 1; }

listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expected=(
  /usr/games/parrotone /usr/games/parrotone-host /usr/games/parrotone-scores /usr/games/parrotone-league
  /usr/share/man/man6/parrotone.6.gz /usr/share/man/man6/parrotone-host.6.gz
  /usr/share/man/man6/parrotone-scores.6.gz /usr/share/man/man6/parrotone-league.6.gz
  /usr/share/doc/parrotone/README.md /usr/share/doc/parrotone/SETUP.md /usr/share/doc/parrotone/LEAGUE.md
  /usr/share/parrotone/examples/local.cfg
  /usr/share/parrotone/examples/systemd/parrotone-host.service
  /usr/share/parrotone/web/index.html /usr/share/parrotone/web/terminal.js /usr/share/parrotone/web/xterm.js
  /usr/share/parrotone/web/vga-8x16.ttf
)
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$listing" || say "missing from the package: $path"
done
# Nothing of the build or the tests travels along.
stray=$(grep -vE '^/usr/(games/parrotone(-host|-scores|-league)?|share/man/man6/[a-z-]+\.6\.gz|share/doc/parrotone/.*|share/parrotone/.*)$|/$' <<<"$listing")
[ -z "$stray" ] || say "files outside the expected places: $stray"

# lintian at its default level, and its hardening checks, which it reports
# as information only.
if command -v lintian >/dev/null; then
  lint=$(lintian --allow-root --display-info "$deb" 2>&1)
  complaints=$(grep -E '^[EW]: |^I: [^ ]+ hardening-' <<<"$lint")
  [ -z "$complaints" ] || say "lintian: $complaints"
else
  say "lintian is missing (scripts/setup.sh --tests installs it)"
fi

depends=$(dpkg-deb -f "$deb" Depends)
[ "$(dpkg-deb -f "$deb" Package)" = parrotone ] || say "the package is not named parrotone"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
# Every shared library the programs need comes from a package that Depends
# names (some small libraries are linked in and need none).
for program in "$root"/usr/games/*; do
  sonames=$(readelf -d "$program" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p')
  [ "$(basename "$program")" = parrotone ] && sonames+=" ${loaded[*]}"
  for soname in $sonames; do
    path=$(ldconfig -p | awk -v so="$soname" '$1 == so { print $NF; exit }')
    package=$( (dpkg -S "$path" || dpkg -S "$(readlink -f "$path")") 2>/dev/null | head -n 1 | cut -d: -f1)
    [[ -n "$package" && "$depends" == *"$package"* ]] ||
      say "$(basename "$program") needs $soname, whose package ${package:-?} Depends does not name: $depends"
  done
done
for man in parrotone parrotone-host parrotone-scores parrotone-league; do
  gzip -t "$root/usr/share/man/man6/$man.6.gz" || say "$man.6.gz is not gzip"
done
version=$("$root/usr/games/parrotone" --version) || say "the installed parrotone --version failed"
[[ "$version" == "parrotone "[0-9]* ]] || say "the installed parrotone --version printed: $version"
"$root/usr/games/parrotone-host" --help >/dev/null || say "the installed parrotone-host --help failed"
"$root/usr/games/parrotone-league" --help >/dev/null || say "the installed parrotone-league --help failed"
# The door starts as a BBS starts it, with a caller on stdio, and shows
# the caller its version screen.
door_dir="$scratch/door"
mkdir -p "$door_dir"
printf 'GAP\r\n%s\r\nTest BBS\r\nThe Sysop\r\n0\r\n' "$door_dir" > "$door_dir/door.cfg"
{
  printf 'COM1:\r\n38400\r\n8\r\n1\r\n'
  for _ in 5 6 7 8 9; do printf 'x\r\n'; done
  printf 'Night Owl\r\nTown\r\n555\r\n555\r\npw\r\n10\r\n1\r\n01/01/99\r\n3600\r\n60\r\nGR\r\n'
  for _ in $(seq 21 35); do printf '0\r\n'; done
  printf 'Owl\r\n0\r\nY\r\n'
} > "$door_dir/door.sys"
mkfifo "$door_dir/keys"
(cd "$door_dir" && exec "$root/usr/games/parrotone" --com1=stdio --console=none door.cfg \
   <"$door_dir/keys" >"$door_dir/caller.out" 2>"$door_dir/door.err") &
door=$!
exec 3>"$door_dir/keys"  # the caller's line stays open
for _ in $(seq 200); do
  grep -q 'pause' "$door_dir/caller.out" 2>/dev/null && break
  kill -0 "$door" 2>/dev/null || break
  sleep 0.1
done
grep -q 'Harbor Softlabs' "$door_dir/caller.out" || say "the installed door showed no version screen: $(cat "$door_dir/door.err")"
kill -TERM "$door" 2>/dev/null
wait "$door" || say "the installed door ended with exit code $? on SIGTERM"
exec 3>&-
# The installed game host finds its installed web page and serves it.
host_dir="$scratch/host"
mkdir -p "$host_dir"
"$root/usr/games/parrotone-host" --listen=127.0.0.1:0 --web=127.0.0.1:0 --dir="$host_dir" \
  --log="$host_dir/host.log" 2>"$host_dir/host.err" &
host=$!
for _ in $(seq 200); do
  grep -q 'web page on' "$host_dir/host.log" 2>/dev/null && break
  kill -0 "$host" 2>/dev/null || break
  sleep 0.1
done
page_url=$(grep -o 'web page on http://[^ ]*' "$host_dir/host.log" 2>/dev/null | cut -d' ' -f4)
if [ -z "$page_url" ]; then
  say "the installed parrotone-host served no web page: $(cat "$host_dir/host.err")"
else
  page=$(/usr/bin/python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())' \
    "$page_url") || say "the installed web page did not load from $page_url"
  [[ "$page" == *terminal.js* ]] || say "the installed web page is not the game's: $page"
fi
kill -TERM "$host" 2>/dev/null
wait "$host" || say "the installed parrotone-host ended with exit code $? on SIGTERM"
# The bulletin of a one-record table.
printf '\x07\x00\x09NIGHT OWL' > "$scratch/SCORES.DAT"
head -c 246 /dev/zero >> "$scratch/SCORES.DAT"
bulletin=$("$root/usr/games/parrotone-scores" --format=text "$scratch/SCORES.DAT") || say "parrotone-scores failed"
[[ "$bulletin" == *"NIGHT OWL"*7* ]] || say "parrotone-scores printed: $bulletin"
exit $fail
