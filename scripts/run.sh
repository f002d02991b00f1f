#!/usr/bin/env bash
# Installs what is missing, builds, and starts the background agent in the foreground.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset app >/dev/null
cmake --build --preset app -j "$(nproc)" --target TarnwallAgent
exec build/app/TarnwallAgent/TarnwallAgent
