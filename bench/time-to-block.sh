#!/usr/bin/env bash
# Builds the optimised programs and measures, per path into a blocked page (typed address, link,
# form, redirect, new window, frame, tab opened with its address), the time until the block page
# shows and the requests that reach the site, with the poll loop alone and with navigation
# interception; then allowed pages' load time and the agent's idle cost. Arguments: trials per
# path (30) and idle seconds (30).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target time_to_block
exec build/release/bench/time_to_block "${1:-30}" "${2:-30}"
