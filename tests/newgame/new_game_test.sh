#!/usr/bin/env bash
# tools/new-game makes a second game from the template, and that game builds against this
# build tree's framework (installed into a prefix beside it, so only the game's own sources
# compile) and passes its own test: its built-in player wins headless, and screenshots of its
# start menu and of a level are taken (kept in BUILD/newgame/screenshots).
# Also: the tool refuses a bad name or a folder in use, and writes nothing then.
# Usage: new_game_test.sh CHECKOUT BUILD_DIR
set -euo pipefail
checkout=$1
build=$2
# A fixed folder in the build tree, so that compiler caches see the same paths every run.
work=$build/newgame
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
new_game() { "$checkout/tools/new-game" "$@"; }

# Refusals: exit code, and nothing written.
mkdir -p "$work/used" && echo keep >"$work/used/file"
while read -r code name dir; do
  set +e
  new_game "$name" "$work/$dir" 2>"$work/refusal.err"
  got=$?
  set -e
  [ "$got" = "$code" ] || fail "new-game '$name' $dir exited $got, expected $code ($(cat "$work/refusal.err"))"
  [ -s "$work/refusal.err" ] || fail "new-game '$name' $dir said nothing"
done <<'CASES'
2 9lives fresh1
2 Two/Words fresh2
2 Dot.Name fresh3
1 Parcel used
1 Parcel used/file
CASES
[ ! -e "$work/fresh1" ] && [ ! -e "$work/fresh2" ] && [ ! -e "$work/fresh3" ] || fail "a refused name left a folder"
[ "$(ls -A "$work/used")" = file ] && [ "$(cat "$work/used/file")" = keep ] || fail "a folder or file in use was changed"

new_game Parcel "$work/parcel" >/dev/null
game=$work/parcel
# Its own names: the program, the title, the package id; none of the first game's.
grep -q '"title": "Parcel"' "$game/content/Config/AppConfig.json" || fail "AppConfig has not the game's title"
grep -q '"applicationId": "com.example.parcel"' "$game/content/Config/AppConfig.json" || fail "no application id of its own"
grep -q '"dataFolder": "parcel"' "$game/content/Config/AppConfig.json" || fail "no data folder of its own"
grep -q '"Enjoying Parcel?"' "$game/content/Resources/UI/RateOffer.json" || fail "the rate offer does not name the game"
if grep -rlI '@GAME_\|[Gg]etaway\|villain\|hostage\|police' "$game/src" "$game/CMakeLists.txt" \
  "$game/content"; then
  fail "the files above still carry a placeholder or the first game's names"
fi
# Its own code stays small: a playable game in well under 1 500 lines.
lines=$(cat "$game"/src/* "$game/CMakeLists.txt" "$game/run" "$game/test" "$game/framework.sh" "$game"/tests/*.sh | wc -l)
echo "the generated game's own code: $lines lines"
((lines < 1500)) || fail "the generated game has $lines lines of its own code"

# Links, not copies, of the build tree's libraries and headers: cheap in time and disk.
CMAKE_INSTALL_MODE=ABS_SYMLINK_OR_COPY cmake --install "$build" --component Development \
  --prefix "$work/prefix" >/dev/null
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
fi
cmake -S "$game" -B "$game/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$game/build" -j 2 >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "build"; }
grep -q 'warning:' "$work/build.log" && { grep -A3 'warning:' "$work/build.log"; fail "the game builds with warnings"; }
SCREENSHOT_DIR=$work/screenshots ctest --test-dir "$game/build" --output-on-failure || fail "the game's own test"
[ -s "$work/screenshots/start-menu.png" ] && [ -s "$work/screenshots/level.png" ] || fail "no screenshots"
# The screenshots stay; the game's build (a debug binary of some 70 MB) does not.
rm -rf "$game/build" "$work/prefix"
echo PASS
