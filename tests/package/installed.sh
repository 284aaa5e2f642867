#!/usr/bin/env bash
# The Debian package as a player gets it, run by ./dev test after ./dev package:
#   tests/package/installed.sh build/package/deb/shooter_*.deb [SERVER_TREE]
# 1. Unpacked anywhere (dpkg-deb -x into a private directory, made read-only), the game finds its
#    content beside itself: a headless autoplay run from a directory outside the tree reaches its
#    result line, reading nothing of the build or source tree and writing only its data directory.
# 2. As root (CI), installed into the machine with dpkg: the installed shooter plays to its result
#    line and shooter-import adds a song, both as the user nobody (who may not write /usr), from a
#    directory outside the tree, into the XDG data directory; an upgrade keeps that data (the
#    tutorial is not played again) and removing the package (purge) leaves it as it was. Given the
#    pack tool's server tree, the installed shooter-serve serves it on its installed nginx
#    configuration and the installed game downloads a song that is not packaged from it.
#    A machine that already has a package named shooter keeps it: the step is skipped, saying so.
#    Not root, step 2 is skipped with its reason; step 1 still runs.
# Whatever fails, the package is removed again and the scratch directory goes.
set -euo pipefail
deb=$(realpath "$1")
server_tree=${2:+$(realpath "$2")}
tree=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/shooter-package-test.XXXXXX)
chmod 755 "$work"
installed_by_us=0
serve_pid=

say() { printf '[package test] %s\n' "$*" >&2; }
fail() { say "FAIL: $*"; exit 1; }
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null && wait "$serve_pid" 2>/dev/null
  if [ "$installed_by_us" = 1 ]; then
    say "removing the package"
    dpkg --purge shooter >/dev/null || say "dpkg --purge shooter failed: remove it by hand"
  fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

am_root() { [ "$(id -u)" -eq 0 ]; }

# Runs a command as a player: root hands it to nobody, who may write only the player's directory.
player=$work/player
mkdir -p "$player"
am_root && chown nobody:nogroup "$player"
# Each program of the chain execs the next, so a backgrounded one's pid is the command's own.
as_player() {
  local run=(env -i -C "$player" PATH=/usr/bin:/usr/sbin:/bin HOME="$player" XDG_DATA_HOME="$player/xdg" LANG=C.UTF-8)
  am_root && run=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${run[@]}")
  "${run[@]}" "$@"
}

# A headless autoplay run to its result line: the played song's id on stdout, the log kept.
play() {
  local name=$1 shooter=$2; shift 2
  local rc=0
  as_player timeout 900 "$shooter" --headless --autoplay --log-level debug "$@" >"$work/$name.out" 2>"$work/$name.err" || rc=$?
  [ $rc -eq 0 ] || { tail -n 20 "$work/$name.err" >&2; fail "$name: $shooter exited $rc"; }
  grep '"event":"result"' "$work/$name.out" | grep -q '"finished":true' ||
    { tail -n 20 "$work/$name.err" >&2; fail "$name: no finished result line"; }
  grep '"event":"result"' "$work/$name.out" | sed -n 's/.*"song":\([0-9]*\).*/\1/p'
}

# What the run read its content from: its own data directory, never the build or the sources.
check_roots() {
  local name=$1 share=$2
  grep -q "content: packaged tree $share/packaged\$" "$work/$name.err" ||
    fail "$name: the content was not read from $share/packaged"
  if grep -E "(content: packaged tree|resources: root) $tree" "$work/$name.err"; then
    fail "$name: read the build or source tree"
  fi
}

# ---- 1. unpacked into a directory of its own, read-only
say "unpacking $(basename "$deb") into a private directory"
dpkg-deb -x "$deb" "$work/unpacked"
chmod -R a-w "$work/unpacked"
touch "$work/before"
songs=$(play unpacked "$work/unpacked/usr/games/shooter" --no-ads)
[ "$songs" = 1008 ] || fail "unpacked: a fresh profile should play the tutorial (1008), played: $songs"
check_roots unpacked "$work/unpacked/usr/share/games/shooter"
[ -s "$player/xdg/shooter/settings.sqlite" ] || fail "unpacked: no profile in the XDG data directory"
[ -z "$(find "$work/unpacked" -newer "$work/before")" ] || fail "unpacked: the game wrote into its install"
say "unpacked: the tutorial played to its result line from $player, content from the unpacked tree"
rm -rf "$player/xdg"

# ---- 2. installed into the machine
if ! am_root; then
  say "SKIPPED installing with dpkg: not root (CI runs as root); the unpacked run above stands in"
  exit 0
fi
if dpkg-query -W -f='${Status}' shooter 2>/dev/null | grep -q installed; then
  say "SKIPPED installing with dpkg: this machine already has a package named shooter, left as it is"
  exit 0
fi
# dpkg takes its own lock; another apt or dpkg at work is waited for, in wall time.
dpkg_wait() {
  local deadline=$((SECONDS + 600)) out
  while :; do
    if out=$(dpkg "$@" 2>&1); then return 0; fi
    if [[ "$out" == *"lock"* ]] && [ $SECONDS -lt $deadline ]; then sleep 2; continue; fi
    printf '%s\n' "$out" >&2
    return 1
  done
}
say "dpkg -i $(basename "$deb")"
installed_by_us=1
dpkg_wait -i "$deb" || fail "dpkg -i failed"
app_id=$(basename "$(dpkg -L shooter | grep '^/usr/share/applications/.*\.desktop$')" .desktop)
for f in /usr/games/shooter /usr/games/shooter-import /usr/share/games/shooter/packaged/settings.json \
  /usr/share/man/man6/shooter.6.gz /usr/share/man/man6/shooter-import.6.gz \
  "/usr/share/metainfo/$app_id.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "/usr/share/icons/hicolor/48x48/apps/$app_id.png" "/usr/share/icons/hicolor/256x256/apps/$app_id.png"; do
  [ -e "$f" ] || fail "installed: $f is missing"
done
menu_exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "/usr/share/applications/$app_id.desktop")
[ -x "$menu_exec" ] || fail "installed: the menu entry runs $menu_exec, which is not there"

songs=$(play installed /usr/games/shooter)
[ "$songs" = 1008 ] || fail "installed: a fresh profile should play the tutorial (1008), played: $songs"
check_roots installed /usr/share/games/shooter
[ -s "$player/xdg/shooter/settings.sqlite" ] || fail "installed: no profile in the XDG data directory"
say "installed: shooter --headless --autoplay played the tutorial to its result line, as nobody, from $player"

# A small file of our own: a kick on every beat and a hat between, 24 s at 120 bpm.
sox -q -n -r 44100 -c 1 "$work/kick.wav" synth 0.12 sine 90:40 fade 0 0.12 0.1 pad 0 0.13
sox -q -n -r 44100 -c 1 "$work/hat.wav" synth 0.03 whitenoise fade 0 0.03 0.02 vol 0.3 pad 0 0.22
sox -q "$work/kick.wav" "$work/hat.wav" "$work/beat.wav"
sox -q "$work/beat.wav" "$player/loop.wav" repeat 47
chmod 644 "$player/loop.wav"
as_player timeout 900 /usr/games/shooter-import loop.wav --title "Kick loop" >"$work/import.out" 2>&1 ||
  { cat "$work/import.out" >&2; fail "installed: shooter-import failed"; }
grep -q 'added as song' "$work/import.out" || fail "installed: shooter-import added no song"
as_player /usr/games/shooter-import --list | grep -q 'Kick loop' || fail "installed: the imported song is not listed"
say "installed: shooter-import added $(grep -o 'song [0-9]*' "$work/import.out" | head -1)"

if [ -n "$server_tree" ]; then
  cp -r "$server_tree" "$player/server"
  chown -R --reference="$player" "$player/server"
  as_player /usr/games/shooter-serve --root "$player/server" --prefix "$player/nginx" --url-file "$player/url" \
    >"$work/serve.log" 2>&1 &
  serve_pid=$!
  deadline=$((SECONDS + 60))
  until [ -s "$player/url" ]; do
    kill -0 "$serve_pid" 2>/dev/null || { cat "$work/serve.log" >&2; fail "installed: shooter-serve stopped"; }
    [ $SECONDS -lt $deadline ] || fail "installed: shooter-serve did not answer within 60 s"
    sleep 0.2
  done
  songs=$(play served /usr/games/shooter --song 3 --content-server "$(cat "$player/url")")
  [ "$songs" = 3 ] || fail "installed: song 3 should be downloaded and played, played: $songs"
  grep -q 'GET /shooter/' "$player/nginx/logs/access.log" || fail "installed: nothing was downloaded"
  kill "$serve_pid" && wait "$serve_pid" || true
  serve_pid=
  say "installed: shooter-serve served the server tree on its installed configuration; song 3 downloaded and played"
fi
dpkg --verify shooter || fail "installed: files of the package changed on disk"

# The same package one version on: what the player made is still theirs after the upgrade.
data=$player/xdg/shooter
digest() { (cd "$data" && find . -type f ! -name '*.lock' -print0 | sort -z | xargs -0 sha1sum); }
digest >"$work/data.before"
dpkg-deb -R "$deb" "$work/next"
sed -i 's/^Version: \(.*\)$/Version: \1+1/' "$work/next/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/next" "$work/next.deb" >/dev/null
say "upgrading to $(dpkg-deb -f "$work/next.deb" Version)"
dpkg_wait -i "$work/next.deb" || fail "the upgrade failed"
digest | diff -u "$work/data.before" - >&2 || fail "upgrade: the data directory changed"
songs=$(play upgraded /usr/games/shooter --song 1)
[ "$songs" = 1 ] || fail "upgraded: the kept profile should go straight to song 1, played: $songs"
as_player /usr/games/shooter-import --list | grep -q 'Kick loop' || fail "upgraded: the imported song is gone"
say "upgraded: the profile and the imported song were kept (song 1 played, no tutorial)"

digest >"$work/data.before"
say "dpkg --purge shooter"
dpkg_wait --purge shooter || fail "dpkg --purge failed"
installed_by_us=0
[ ! -e /usr/games/shooter ] && [ ! -e /usr/share/games/shooter ] || fail "removed: files of the package are left"
digest | diff -u "$work/data.before" - >&2 || fail "removed: the data directory changed"
say "removed: the package is gone, the player's data directory is as it was"
