#!/usr/bin/env bash
# Installs what the build, the tests and the program need on Debian 12, skipping what is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qtbase5-dev qtbase5-dev-tools qttools5-dev-tools qtmultimedia5-dev libqt5svg5-dev
  libqt5multimedia5-plugins qt5-style-plugins qt5-image-formats-plugins
  libqcustomplot-dev libquazip1-qt5-dev libproj-dev
  libvorbis-dev libogg-dev libusb-1.0-0-dev libftdi1-dev libbluetooth-dev libudev-dev libsystemd-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth
  libxml2-utils gdal-bin proj-bin sox vorbis-tools libarchive-tools poppler-utils socat python3 openssl
  locales fonts-dejavu-core
)

missing=()
find_missing() {
  missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
}

find_missing
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# Two test commands started at once on a fresh machine would both install; the
# second waits for the first and then finds what it installed.
lock=/tmp/orvane-deps.lock
{ exec 9>>"$lock"; } 2>/dev/null || exec 9<"$lock"
flock 9
find_missing
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another installer (an unattended upgrade) may hold apt's own lock for a while.
wait_lock=(-o DPkg::Lock::Timeout=900)
$SUDO apt-get "${wait_lock[@]}" update -qq
$SUDO apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
