#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game and the tests need (missing ones
# only). Runs apt-get directly as root, through sudo otherwise; does nothing when all are
# present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config g++ clang-14 libclang-rt-14-dev clang-format
  nlohmann-json3-dev libsdl2-dev libsdl2-mixer-dev libgl-dev libegl-dev libgles-dev
  libosmesa6-dev libgl1-mesa-dri libimgui-dev libstb-dev libcurl4-openssl-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core python3 ccache openssl
  clickhouse-server clickhouse-client nginx-light
)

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
