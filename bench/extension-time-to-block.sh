#!/usr/bin/env bash
# Builds the optimised programs and measures Tarnwall's extension beside the DevTools route:
# time to the block page per path, requests reaching the site, the agent's and the native
# host's idle cost, and pushing 100,000 sites. Arguments: trials per path (30), idle seconds (60).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j 2 --target extension_time_to_block
exec build/release/bench/extension_time_to_block "${1:-30}" "${2:-60}"
