#!/usr/bin/env bash
# Installs every Debian 12 package the project needs. Quiet and quick when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libembree-dev libtbb-dev libhwy-dev libboost1.81-all-dev
  libopenexr-dev libimath-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libtiff-tools zlib1g-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libwxgtk3.2-dev libwxgtk-media3.2-dev libgtk-3-dev libglew-dev libglu1-mesa-dev libgl-dev libx11-dev libxfixes-dev
  libmd4c-dev libmd4c-html0-dev librsvg2-dev libpugixml-dev libcurl4-openssl-dev libassimp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth mesa-utils libgl1-mesa-dri x11-utils xdotool openbox
  gstreamer1.0-plugins-good gstreamer1.0-libav
  imagemagick ffmpeg clang clang-format libclang-rt-14-dev
  python3 openssl unzip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
