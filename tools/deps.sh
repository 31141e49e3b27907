#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed. As root it installs the
# missing ones; otherwise it names them and fails.
set -euo pipefail

packages=(cmake ninja-build g++ libexpat1-dev rapidjson-dev libgtest-dev libgmock-dev
          libbenchmark-dev pkg-config libboost-dev liburiparser-dev libedit-dev chromium tmux
          liblo-dev liblo-tools python3-liblo "$@")
# The web view's tests run under node with npm; a node installed from elsewhere brings
# its own npm, which Debian's npm package would clash with.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
