#!/usr/bin/env bash
# A long headless session with the built-in player: prints the resident memory once a minute
# with the number of levels played, then checks that every save file the run left is whole.
# Not part of ./test (it takes as long as it is asked to).
#
#   tools/soak.sh [MINUTES] [BUILD_DIR]     (defaults: 30, build/debug)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-30}"
build="${2:-$root/build/debug}"
game="$build/getaway"
[ -x "$game" ] || { echo "soak: $game is missing; build first" >&2; exit 1; }
data="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT

levels() { grep -c '"status":"Complete"' "$data/analytics.jsonl" 2>/dev/null || echo 0; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

"$game" --headless --data-dir "$data" --autoplay --seed 1 --run-for 1000000000 \
    >/dev/null 2>"$data/run.log" &
pid=$!
echo "minute  rss_mb  levels_won"
first=""
for ((m = 1; m <= minutes; ++m)); do
    sleep 60
    kill -0 "$pid" 2>/dev/null || { echo "soak: the game ended early" >&2; tail -5 "$data/run.log" >&2; exit 1; }
    rss=$(rss_kb "$pid")
    won=$(levels)
    [ -n "$first" ] || { first=$rss; first_won=$won; }
    printf '%6d  %6.1f  %10d\n' "$m" "$(echo "$rss / 1024" | bc -l)" "$won"
done
last=$rss
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
printf 'rss after minute 1: %.1f MB (%d levels); at the end: %.1f MB (%d levels)\n' \
    "$(echo "$first / 1024" | bc -l)" "$first_won" "$(echo "$last / 1024" | bc -l)" "$won"
if [ "$won" -gt "$first_won" ]; then
    printf 'growth: %.2f KB per level won\n' "$(echo "($last - $first) / ($won - $first_won)" | bc -l)"
fi
errors=$(grep -c '^\[error\]' "$data/run.log" || true)
echo "error lines during the run: $errors"

# Every save must be whole: its checksum is in its list, and the game reads it back without
# a complaint.
bad=0
for f in "$data"/Saves/*.bin "$data"/Saves/*.bin1; do
    [ -e "$f" ] || continue
    base="$f"; [ "${f%1}" != "$f" ] && [ "${f##*.}" = "bin1" ] && base="${f%1}"
    if ! python3 - "$f" "$base.sum" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
h = 14695981039346656037
for b in data:
    h = ((h ^ b) * 1099511628211) % (1 << 64)
try:
    sums = open(sys.argv[2]).read().split()
except FileNotFoundError:
    sys.exit(0)
sys.exit(0 if sums and sums[0] == "fnv1a64" and "%016x" % h in sums[1:] else 1)
PY
    then
        echo "soak: $(basename "$f") does not match its checksum list" >&2
        bad=1
    fi
done
check=$("$game" --headless --data-dir "$data" --run-for 1 2>&1 >/dev/null || true)
if echo "$check" | grep -E 'damaged|cut short|0 bytes|Could not' >&2; then bad=1; fi
level=$(od -An -tu4 -j4 -N4 "$data/Saves/progress.bin" | tr -d ' ')
echo "saves: $(ls "$data/Saves" | tr '\n' ' ')"
echo "progress.bin: common level $level"
[ "$bad" = 0 ] && echo "every save is valid" || { echo "soak: a save is not valid" >&2; exit 1; }
