#!/usr/bin/env bash
# Plays the game as a player would and checks what a player and the studio see: the built-in
# player wins the levels headless (summary line, analytics log, scheduled notifications), and
# a scripted run shows the start menu, then a level being played (dump-ui, screenshots); a
# second chance through the demo's rewarded ad revives the runner.
# Usage: tests/play.sh GAME_BINARY
set -euo pipefail
bin=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/@GAME_ID@-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The built-in player: every level it reaches in 40 s is won, none lost.
"$bin" --headless --autoplay --run-for 40 --data-dir "$work/auto" --summary >"$work/auto.out" 2>"$work/auto.err" ||
  fail "the built-in player's run exited $? ($(tail -3 "$work/auto.err"))"
summary=$(grep '^summary: ' "$work/auto.out") || fail "no summary line"
echo "$summary"
[[ $summary =~ levels\ played\ [0-9]+,\ won\ ([0-9]+),\ lost\ 0, ]] || fail "a level was lost: $summary"
((BASH_REMATCH[1] >= 3)) || fail "fewer than 3 levels won: $summary"
grep -q '"id":"Level_0003","kind":"progression","status":"Complete"' "$work/auto/analytics.jsonl" ||
  fail "analytics.jsonl has no completed Level_0003"
grep -q 'Three lanes, no waiting\|dodge the crates\|Find the gap\|take the lead' "$work/auto/local-notifications.json" ||
  fail "no notification with the game's own texts was scheduled"

# A player's first look: the start menu, a tap, the level under way.
cat >"$work/look.txt" <<'SCRIPT'
2.5 dump-ui
2.5 screenshot
3 tap 270 480
4 dump-ui
4 screenshot
SCRIPT
"$bin" --headless --run-for 4.5 --screen 540x960 --data-dir "$work/look" --script "$work/look.txt" \
  >"$work/look.out" 2>"$work/look.err" || fail "the scripted run exited $? ($(tail -3 "$work/look.err"))"
first=$(awk '/^dump-ui/{n++} n==1' "$work/look.out")
second=$(awk '/^dump-ui/{n++} n==2' "$work/look.out")
grep -q 'StartMenu/TapToPlay .*text="TAP TO PLAY"' <<<"$first" || fail "the start menu is not shown at 2.5 s"
grep -q 'LevelNumberIndicator/Text .*text="Level 1"' <<<"$first" || fail "no level number at 2.5 s"
grep -q 'StartMenu/TapToPlay' <<<"$second" && fail "the start menu stayed after the tap"
grep -q 'InGameMenu' <<<"$second" || fail "no in-game menu while the level is played"
for n in 1 2; do
  shot="$work/look/Screenshots/Screenshot-$n.png"
  [ -s "$shot" ] || fail "no screenshot $n"
  [ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "screenshot $n is not a PNG"
done
# The fail menu's second chance: the demo's rewarded ad, watched to the end, pays; the crate is
# cleared and the runner goes on (no steering: it meets the next crate in its lane, 26 m on).
cat >"$work/revive.txt" <<'SCRIPT'
3 tap 270 480
6.5 click FailMenu/SecondChance
12.5 click DemoAd/Rewarded/CloseButton
SCRIPT
"$bin" --headless --run-for 16 --screen 540x960 --data-dir "$work/revive" --script "$work/revive.txt" \
  --trace --summary >"$work/revive.out" 2>"$work/revive.err" || fail "the second-chance run exited $?"
grep -q 'ad result rewarded second-chance reward' "$work/revive.err" || fail "the rewarded ad did not pay"
# Seconds from the revive to the next fail: the runner crossed the cleared crate's place.
ran=$(awk '/event Events.Progression.Revive/ {split($2, t, "="); r = t[2]}
           /event Events.Progression.Fail/ && r {split($2, t, "="); print t[2] - r; exit}' "$work/revive.err")
awk -v s="${ran:-0}" 'BEGIN {exit !(s > 1)}' || fail "the revived runner did not go on (${ran:-no} s to the next fail)"
grep -q '^summary: levels played 1, won 0, lost 1,' "$work/revive.out" || fail "a revived try is not one lost level: $(cat "$work/revive.out")"

if [ -n "${SCREENSHOT_DIR:-}" ]; then
  mkdir -p "$SCREENSHOT_DIR"
  cp "$work/look/Screenshots/Screenshot-1.png" "$SCREENSHOT_DIR/start-menu.png"
  cp "$work/look/Screenshots/Screenshot-2.png" "$SCREENSHOT_DIR/level.png"
fi
echo "PASS"
