#!/usr/bin/env bash
# The sample analytics report in docs/analytics_report: installations of the built-in player
# model (it misses now and then, so levels fail) with a 1:3 A/B test, each playing a few
# sessions over three days with challenges and ads, then tools/analytics_report over their
# analytics.jsonl files. Build the debug (or GETAWAY=...) game first.
#   tools/make_report_sample.sh [INSTALLATIONS] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
installs="${1:-24}"
out="${2:-docs/analytics_report}"
game="${GETAWAY:-build/debug/getaway}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$work/ads.txt"  # every ad loads and every rewarded ad pays
test1='{"key":"pace","values":[{"variant":"calm","probability":1,"id":1},{"variant":"brisk","probability":3,"id":2}],"defaultIndexForNonParticipants":-1,"overrideIndex":-1}'

session() {  # installation, start (local time), minutes
  "$game" --headless --autoplay --data-dir "$work/install-$1" --seed "$1" --clock "$2" \
    --run-for "$(($3 * 60))" --config AutoPlayer.challenges=true \
    --config AutoPlayer.reactionTime=0.3 --config AutoPlayer.aimNoise=12 --config "AutoPlayer.seed=$1" \
    --config AdConfig.provider=scripted --config "AdConfig.script=$work/ads.txt" \
    --config "AbTestConfig.test1=$test1" >/dev/null 2>>"$work/install-$1.log" ||
    echo "installation $1, session at $2: exit $? (see its log)" >&2
}
player() {  # one installation's sessions: who comes back, and when, varies with its number
  local i="$1"
  session "$i" 2026-01-05T09:30:00 $((3 + i % 4))
  session "$i" 2026-01-05T19:00:00 $((5 + i % 5))
  if [ $((i % 3)) -ne 0 ]; then session "$i" 2026-01-06T08:15:00 $((4 + i % 3)); fi
  if [ $((i % 4)) -eq 1 ]; then session "$i" 2026-01-06T21:00:00 6; fi
  if [ $((i % 2)) -eq 0 ]; then session "$i" 2026-01-07T12:00:00 $((2 + i % 6)); fi
}
export -f session player
export game work test1
seq 1 "$installs" | xargs -P 2 -I{} bash -c 'player {}'
tools/analytics_report --out "$out" "$work"/install-*/analytics.jsonl
