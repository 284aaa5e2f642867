#!/usr/bin/env bash
# The debug build's time on two cores, for each revision given, one after the other on the same
# machine: each is exported into a clean tree under build/build-time/<rev>/ and built from
# nothing with `cmake --preset debug && cmake --build --preset debug -j2` under `taskset -c 0,1`.
#   tools/check/build-time.sh BASE_REV HEAD      # e.g. main HEAD
# Prints one line per revision: "<rev> <seconds>". A loaded machine makes the figures unfair:
# look at `uptime` before trusting them.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -ge 1 ] || { echo "usage: $0 REV [REV...]" >&2; exit 2; }
for rev in "$@"; do
  sha=$(git rev-parse --short "$rev")
  dir=build/build-time/$sha
  rm -rf "$dir"
  mkdir -p "$dir"
  git archive "$sha" | tar -x -C "$dir"
  start=$(date +%s)
  (cd "$dir" && taskset -c 0,1 cmake --preset debug >/dev/null &&
    taskset -c 0,1 cmake --build --preset debug -j2 >build.log 2>&1) ||
    { echo "$rev: the build failed, see $dir/build.log" >&2; exit 1; }
  echo "$rev $(($(date +%s) - start))"
done
