#!/usr/bin/env bash
# Builds the optimised programs and measures the time from navigating a real headless Chromium
# to a blocked page until the block page shows, with the real agent. Arguments: runs (50) and
# idle seconds (30) for the agent's idle cost.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target time_to_block
exec build/release/bench/time_to_block "${1:-50}" "${2:-30}"
