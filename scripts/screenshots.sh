#!/usr/bin/env bash
# Renders every view in its main states to PNG files in docs/screenshots (or the folder given),
# offscreen, with a fixed clock and configuration. Needs a Chinese font (fonts-noto-cjk).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset app >/dev/null
cmake --build --preset app -j "$(nproc)" --target tarnwall_screenshots
build/app/tools/screenshots/tarnwall_screenshots "${1:-docs/screenshots}" 2> >(grep -v "This plugin does not support" >&2)
