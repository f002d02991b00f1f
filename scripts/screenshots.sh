#!/usr/bin/env bash
# Renders every view in its main states to PNG files in docs/screenshots (or the folder given),
# offscreen, with a fixed clock and configuration. Needs a Chinese font (fonts-noto-cjk).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# The renderer runs on the simulated desktop of the test support library, built with the tests.
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target tarnwall_screenshots
build/dev/tools/screenshots/tarnwall_screenshots "${1:-docs/screenshots}" 2> >(grep -v "This plugin does not support" >&2)
