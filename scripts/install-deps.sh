#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tarnwall need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-websockets-dev libgl-dev
    qt6-svg-dev fonts-noto-cjk
    qt6-l10n-tools qt6-tools-dev
    liburiparser-dev libxcb1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-dev
    chromium xvfb
    libfaketime dbus
    firefox-esr python3 appstream file
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
