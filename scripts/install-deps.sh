#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the intro (ffmpeg for the MP4 of --record) and the tests need, plus
# any named on the command line; does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libsdl2-dev zlib1g-dev libpng-dev libflac-dev flac
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps imagemagick
  ffmpeg
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
