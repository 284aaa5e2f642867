#!/usr/bin/env bash
# House rules a grep can hold, each with its reason beside it: symbols that must not be used outside
# the one place that owns them. Run by ctest (check.banned_symbols) over the tree, or by hand:
#   tools/check/banned-symbols.sh [ROOT]
# Prints every use found as path:line, with the rule's reason, and exits 1 when there is any.
# Text after // on a line is a comment and not looked at.
#
# Not banned, on purpose: sleeps. A pause never reads the time (the store's retry pause, a fault
# server's latency, a poll between looks at a deadline); a test that sleeps instead of waiting for
# its condition is caught in review, as the rule sits in a sentence, not in a symbol. And tests/ and
# bench/ are outside the clock rules: a test's own deadline must not move with the engine::Clock it
# sets and advances, and a benchmark times the real work.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2

found=0
# rule SYMBOL PATTERN FOLDERS FILES ALLOWED REASON
#   PATTERN  an extended regular expression matched against the code part of each line
#   FOLDERS  where it is looked for; FILES the file name patterns
#   ALLOWED  path prefixes where the symbol is the point (empty: nowhere)
rule() {
    local symbol=$1 pattern=$2 folders=$3 files=$4 allowed=$5 reason=$6
    local includes=() dirs=()
    for f in $files; do includes+=(--include="$f"); done
    for d in $folders; do [ -d "$d" ] && dirs+=("$d"); done
    [ ${#dirs[@]} -eq 0 ] && return
    while IFS= read -r hit; do
        local file=${hit%%:*} rest=${hit#*:}
        local line=${rest%%:*} text=${rest#*:}
        local code=${text%%//*}
        [[ $code =~ $pattern ]] || continue
        local ok=0
        for a in $allowed; do [[ $file == "$a"* ]] && ok=1; done
        [ $ok -eq 1 ] && continue
        echo "$file:$line: $symbol is not used here: $reason"
        found=$((found + 1))
    done < <(grep -rnE "${includes[@]}" -- "$pattern" "${dirs[@]}" 2>/dev/null)
}

code="engine game app tools fuzz"
everything="engine game app tools fuzz tests bench"
sources="*.cpp *.h *.inl"

for clock in steady_clock system_clock high_resolution_clock; do
    rule "$clock" "(^|[^_[:alnum:]])${clock}([^_[:alnum:]]|$)" "$code" "$sources" \
        "engine/core/Clock.cpp engine/sdl/SdlAudioDevice.cpp" \
        "wall time is read through engine::Clock, which tests set and advance and a stepped run moves \
with its frames (the audio device stamps its callbacks on the raw clock: the sound card's position \
must not jump when a test moves the time)"
done
rule "time()" "(^|[^_.>:[:alnum:]])time\( *(nullptr|NULL|0|&)|std::time\(" "$code" "$sources" \
    "engine/core/Clock.cpp" "the calendar is read through engine::Clock::Now, which tests set"
for calendar in localtime gmtime ctime asctime; do
    rule "$calendar()" "(^|[^_[:alnum:]])${calendar}(_r)?\(" "$code" "$sources" "engine/core/Clock.cpp" \
        "dates come from engine::Clock and engine::DateTime (and the C calls share one static buffer \
between threads)"
done
for raw in gettimeofday clock_gettime; do
    rule "$raw()" "(^|[^_[:alnum:]])${raw}\(" "$code" "$sources" "" \
        "wall time is read through engine::Clock, which tests set and advance"
done
for ticks in SDL_GetTicks SDL_GetPerformanceCounter SDL_Delay; do
    rule "$ticks" "(^|[^_[:alnum:]])${ticks}" "$code" "$sources" "engine/sdl/" \
        "SDL's clock belongs to the SDL backend (it stamps its events on it and paces the window's \
frames); everything else reads wall time through engine::Clock"
done
for random in rand srand random_shuffle; do
    rule "$random()" "(^|[^_.>[:alnum:]])(std::)?${random}\(" "$everything" "$sources" "" \
        "one hidden global sequence: randomness comes from a seeded engine (std::mt19937), so a test \
or a replayed play draws the same numbers again"
done
for heavy in nlohmann/json curl/ sqlite3 SDL aubio ebur128 mpg123 openssl/ fribidi httplib; do
    rule "<$heavy...>" "^#include <${heavy}" "engine game app" "*.h" "engine/sdl/" \
        "a library's header in one of our headers is parsed again by everything that includes it \
(builds stay fast on 2 cores): keep it in the .cpp (the SDL backend's headers are its own, included \
by nothing outside it)"
done

if [ $found -gt 0 ]; then
    echo "$found banned use(s)"
    exit 1
fi
echo "no banned symbols"
