#!/usr/bin/env bash
# Installs the evaluation set of bench/music/tracks.tsv: free game music that Debian ships, through
# apt-get, and unpacks the tracks that live inside a game archive (pk3!member) into DIR (default
# build/music), where bench_import_music looks for them. No audio is ever committed.
#   bench/music/install.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build/music}
mapfile -t packages < <(grep -v '^#' bench/music/tracks.tsv | cut -f2 | sort -u)
missing=()
for p in "${packages[@]}" unzip ffmpeg sox aubio-tools bpm-tools soundstretch; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
mkdir -p "$dir"
grep -v '^#' bench/music/tracks.tsv | cut -f3 | while IFS= read -r path; do
  case $path in
    *'!'*)
      archive=${path%%!*} member=${path#*!}
      [ -f "$dir/$(basename "$member")" ] || unzip -q -o -j "$archive" "$member" -d "$dir"
      ;;
    *) [ -f "$path" ] || { echo "missing after install: $path" >&2; exit 1; } ;;
  esac
done
echo "evaluation set ready: $(grep -vc '^#' bench/music/tracks.tsv) tracks (unpacked ones in $dir)"
