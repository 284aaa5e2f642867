#!/usr/bin/env bash
# The tempo of a recording as three trackers that share nothing with the importer hear it:
# bpm-tools (autocorrelation of the energy envelope), SoundTouch's soundstretch -bpm, and aubio's
# command line. Prints one line: FILE<TAB>bpm-tools<TAB>soundstretch<TAB>aubio. What the labels in
# tracks.tsv were decided from; see README.md beside this file.
set -euo pipefail
file=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ffmpeg -v quiet -nostdin -i "$file" -ac 1 -ar 44100 -f wav "$tmp/a.wav"
bt=$(sox "$tmp/a.wav" -t raw -r 44100 -e float -c 1 - | bpm -m 60 -x 200 2>/dev/null || echo 0)
ss=$(soundstretch "$tmp/a.wav" -bpm 2>&1 | sed -n 's/.*Detected BPM rate \([0-9.]*\).*/\1/p')
ab=$(aubio tempo -i "$tmp/a.wav" 2>/dev/null | sed -n 's/^\([0-9.]*\) bpm.*/\1/p' | tail -1)
printf '%s\t%s\t%s\t%s\n' "$file" "${bt:-0}" "${ss:-0}" "${ab:-0}"
