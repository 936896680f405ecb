#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing (clang and
# libclang-rt-14-dev: the fuzz targets, built with libFuzzer; CI runs them).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libsdl2-dev zlib1g-dev libsndfile1-dev
          libgtest-dev libgmock-dev libbenchmark-dev console-data xvfb xauth
          clang clang-format libclang-rt-14-dev pulseaudio pulseaudio-utils xdotool
          libsoxr-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo -E)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
