#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application. Without a display it starts the
# background agent in the foreground instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset app >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset), so starting the background agent TarnwallAgent in the foreground instead of the application"
    cmake --build --preset app -j "$(nproc)" --target TarnwallAgent
    exec build/app/TarnwallAgent/TarnwallAgent
fi
cmake --build --preset app -j "$(nproc)" --target Tarnwall TarnwallAgent
exec build/app/TarnwallApp/App/Tarnwall
