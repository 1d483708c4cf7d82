#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, checks it the way the archive would
# (lintian, the desktop entry, the AppStream metadata), unpacks it into a scratch root and
# plays a level with the installed game from a folder that holds no checkout. As root in CI
# it also installs the package with apt-get, runs it from PATH and removes it again.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$work"/out/getaway_*.deb)"
echo "built $(basename "$deb")"

# The archive's checks: no lintian error or warning, a valid desktop entry and AppStream file.
lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian reports errors or warnings"; }
grep -E '^(E|W):' "$work/lintian.txt" && fail "lintian reports errors or warnings"
dpkg-deb -f "$deb" Recommends | grep -q 'libnotify4' ||
  fail "libnotify4, loaded at run time for desktop notifications, is not recommended"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "the dependencies do not name the linked SDL library"

root="$work/root"
dpkg-deb -x "$deb" "$root"
version="$(dpkg-deb -f "$deb" Version)"
[ "$("$root/usr/games/getaway" --version)" = "getaway $version" ] ||
  fail "getaway --version says \"$("$root/usr/games/getaway" --version)\", the package $version"
desktop-file-validate "$root/usr/share/applications/com.quorvel.getaway.desktop" ||
  fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.quorvel.getaway.metainfo.xml" \
  >"$work/appstream.txt" 2>&1 || { cat "$work/appstream.txt" >&2; fail "the AppStream metadata is not valid"; }
for size in 48 64 128 256; do
  [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/com.quorvel.getaway.png" ] || fail "no ${size}px icon"
done

# Plays from an empty folder with a fresh HOME: content comes from the scratch root, and the
# only files written are in the player's data folder.
play() {  # binary, label
  local bin="$1" label="$2"
  local cwd="$work/cwd-$label" home="$work/home-$label"
  mkdir -p "$cwd" "$home"
  (cd "$cwd" && env -u XDG_DATA_HOME HOME="$home" "$bin" --headless --autoplay --run-for 30 --trace \
     >"$work/$label.out" 2>"$work/$label.err") || { tail -20 "$work/$label.err" >&2; fail "$label: the game failed"; }
  [ -z "$(ls -A "$cwd")" ] || fail "$label: the game wrote into the current folder: $(ls -A "$cwd")"
  [ -s "$home/.local/share/getaway/Saves/progress.bin" ] || fail "$label: no progress.bin in the player's data folder"
  grep -q 'level Levels/Level1' "$work/$label.err" || fail "$label: no level was played"
}
listing() { (cd "$1" && find . -printf '%p %s\n' | sort); }
before="$(listing "$root")"
play "$root/usr/games/getaway" scratch
grep -q "content $root/usr/share/getaway/content" "$work/scratch.err" ||
  fail "the unpacked game did not read its own content: $(grep -m1 '\] content\|frame=0 content' "$work/scratch.err" || true)"
[ "$before" = "$(listing "$root")" ] || fail "the game changed files in its install folder"
# The video decoder is the package's module, opened when the start menu's first video plays.
(cd "$work" && env -u XDG_DATA_HOME HOME="$work/home-video" "$root/usr/games/getaway" --headless \
   --run-for 4 --trace >/dev/null 2>"$work/video.err") || { tail -20 "$work/video.err" >&2; fail "video: the game failed"; }
grep -q "video decoder loaded $root/usr/lib/\(.*/\)\?gameframework/modules/gf_video_ffmpeg.so" "$work/video.err" ||
  fail "the unpacked game did not open its video decoder: $(grep -m1 -i 'video' "$work/video.err" || true)"
"$root/usr/games/getaway-notify" --data-dir "$work/home-scratch/.local/share/getaway" --no-desktop list \
  >"$work/notify.txt" 2>&1 || { cat "$work/notify.txt" >&2; fail "getaway-notify does not read the game's store"; }

if [ "$(id -u)" -eq 0 ] && [ "${CI:-}" = true ]; then
  export DEBIAN_FRONTEND=noninteractive
  # The machine has one package database: another run of this test, or apt itself, is
  # waited for rather than failing on the lock (and a second install cannot land between
  # this one's removal and its check).
  exec 9>/var/lock/getaway-package-test.lock
  flock -w 300 9 || fail "another package test held the lock for 5 minutes"
  apt_get() { apt-get -o DPkg::Lock::Timeout=300 "$@"; }
  apt_get install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
  dpkg-query -W -f='${Status}' getaway | grep -q "install ok installed" || fail "the package is not installed"
  play "$(PATH=/usr/games:$PATH command -v getaway)" installed
  grep -q "content /usr/share/getaway/content" "$work/installed.err" || fail "the installed game did not read /usr/share/getaway"
  apt_get remove -y -qq --purge getaway >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get remove failed"; }
  [ ! -e /usr/games/getaway ] && [ ! -e /usr/share/getaway ] && [ ! -e /usr/share/applications/com.quorvel.getaway.desktop ] ||
    fail "files are left after removing the package"
  echo "installed, played and removed with apt-get"
  exec 9>&-
fi
echo "package checks passed"
