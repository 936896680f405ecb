#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing (clang and
# libclang-rt-14-dev: the fuzz targets, built with libFuzzer; CI runs them; the tools after
# `file`: the checks of the installed tree and of the package, scripts/check-install.sh;
# librtmidi-dev: the MIDI input; jackd2 and x11-utils: the MIDI tests through a JACK server;
# openbox, wmctrl and libx11-dev: the tests of the window under a window manager).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libsdl2-dev zlib1g-dev libsndfile1-dev
          libgtest-dev libgmock-dev libbenchmark-dev console-data xvfb xauth
          clang clang-format libclang-rt-14-dev pulseaudio pulseaudio-utils xdotool
          file desktop-file-utils appstream libxml2-utils shared-mime-info libglib2.0-bin
          mandoc dpkg-dev lintian librtmidi-dev jackd2 x11-utils libx11-dev openbox wmctrl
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
