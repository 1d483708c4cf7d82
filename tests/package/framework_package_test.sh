#!/usr/bin/env bash
# Installs the framework package from a finished build tree into a scratch prefix, then
# configures, builds and runs a small game outside the checkout against that prefix alone:
# find_package(GameFramework) and the gf:: module it names, headless.
#   framework_package_test.sh BUILD_DIR CXX_COMPILER
set -euo pipefail
build="$1" cxx="$2"
here="$(cd "$(dirname "$0")" && pwd)"
checkout="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "framework package test: $*" >&2; exit 1; }
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" --component Development >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
for f in include/engine/core/World.h include/framework/core/EventManager.h \
         include/framework/cross_promotion/HelvixAdManager.h; do
  [ -f "$prefix/$f" ] || fail "the prefix has no $f"
done
config="$(find "$prefix" -name GameFrameworkConfig.cmake)"
[ -n "$config" ] || fail "the prefix has no GameFrameworkConfig.cmake"
for lib in engine framework_core framework_ads framework_progression framework_hud \
           framework_common_ui framework_cross_promotion framework_notifications; do
  [ -n "$(find "$prefix" -name "lib$lib.a")" ] || fail "the prefix has no lib$lib.a"
done
# The video decoder module, which the desktop backends open at run time.
[ -n "$(find "$prefix" -path '*/gameframework/modules/gf_video_ffmpeg.so')" ] || fail "the prefix has no video decoder module"
# The framework without this game: neither its code nor its content is in the package.
[ ! -e "$prefix/include/game" ] || fail "the game's headers were installed"
[ -z "$(find "$prefix" -name 'libgame*')" ] || fail "the game's libraries were installed"
[ -z "$(find "$prefix" -path '*/share/*' -name '*.json')" ] || fail "content was installed"
# Headers are files, not links back into the checkout.
[ -z "$(find "$prefix" -type l)" ] || fail "the prefix holds links: $(find "$prefix" -type l | head -3)"

cp -r "$here/outside" "$work/project"
cmake -S "$work/project" -B "$work/project/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the outside project does not configure"; }
cmake --build "$work/project/build" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; fail "the outside project does not build"; }
# Nothing of the build reads the checkout or this build tree.
if grep -q -e "$checkout" -e "$build" "$work/project/build/build.ninja"; then
  fail "the outside project's build names the checkout: $(grep -o -m1 -e "$checkout[^ ]*" "$work/project/build/build.ninja")"
fi
(cd "$work" && "$work/project/build/outside_game") >"$work/run.txt" 2>&1 ||
  { cat "$work/run.txt" >&2; fail "the outside game failed"; }
grep -qx "outside game: 30 frames, 10 events, gem manager absent" "$work/run.txt" ||
  fail "the outside game said: $(cat "$work/run.txt")"
echo "installed, built and ran outside the checkout: $(cat "$work/run.txt")"
