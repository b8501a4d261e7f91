#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo game need,
# and the packages named as arguments (tools/fuzz.sh adds its compiler).
# Idempotent: when everything is present it only queries dpkg and returns.
set -euo pipefail

PACKAGES=(
  # build tools
  g++ cmake ninja-build pkg-config git ca-certificates
  googletest libgtest-dev libgmock-dev
  # scripting and binding
  liblua5.2-dev libluabind-dev libboost-dev
  # archives, logging, XML, physics
  zlib1g-dev libminizip-dev liblog4cplus-dev libpugixml-dev libbox2d-dev
  # video
  libtheora-dev libogg-dev libvorbis-dev libyuv-dev
  # window, input, drawing, images
  libsdl2-dev libgl-dev libegl1 libegl-dev libgl1-mesa-dri libstb-dev
  # audio
  libopenal-dev libsndfile1-dev
  # demo fonts and headless runs
  fonts-dejavu-core xauth xvfb
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
