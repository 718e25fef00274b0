#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the screen tests need.
# Does nothing when all are present; refreshes the package lists only when something is missing.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libbullet-dev
  libsdl2-dev
  libepoxy-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libstb-dev fonts-dejavu-core
  nlohmann-json3-dev
  libenet-dev
  redis-server libhiredis-dev
  libfmt-dev
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: missing ${missing[*]}; run as root or install sudo" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  echo "install-deps: could not install one of: ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: done"
