#!/usr/bin/env bash
# Installs the Debian 12 packages a set needs (missing ones only): `play` what building and
# playing the game needs, `web` what building and serving the browser build needs, `test`
# (the default) all of that and what the tests, benchmarks, fuzzers and tools need. Runs
# apt-get directly as root, through sudo otherwise; does nothing when all are present.
set -euo pipefail

PLAY_PACKAGES=(
  build-essential cmake ninja-build pkg-config g++
  nlohmann-json3-dev libsdl2-dev libgl-dev libegl-dev libgles-dev
  libgl1-mesa-dri libimgui-dev libstb-dev libcurl4-openssl-dev fonts-dejavu-core
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
)
# The browser build: emcc (with Debian's JavaScript modules for it), header-only libraries,
# the fonts it packages, the server; its tests drive Chromium through Selenium.
WEB_PACKAGES=(
  cmake ninja-build emscripten nodejs node-acorn nlohmann-json3-dev libstb-dev libgl-dev
  fonts-dejavu-core python3
)
WEB_TEST_PACKAGES=(chromium chromium-driver python3-selenium python3-pil)
TEST_PACKAGES=(
  clang-14 libclang-rt-14-dev clang-format libosmesa6-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg nginx-light libnotify-dev tzdata dunst dbus
  xvfb xauth x11-utils python3 python3-pil python3-matplotlib openssl ccache valgrind
  glslang-tools lintian desktop-file-utils appstream dpkg-dev
  clickhouse-server clickhouse-client curl zookeeper default-jre-headless
)

case "${1:-test}" in
  play) PACKAGES=("${PLAY_PACKAGES[@]}") ;;
  web) PACKAGES=("${WEB_PACKAGES[@]}") ;;
  test) PACKAGES=("${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: tools/deps.sh [play|web|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "missing Debian packages (run as root or install sudo): ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
