#!/usr/bin/env bash
# Renders every view in its main states to PNG files, offscreen, with a fixed clock and
# configuration: the Chinese set in docs/screenshots and the English one in docs/screenshots/en
# (or in the folder given and its en/). The renderer chooses the language as the programs do,
# from the locale variables, and fails when a text does not fit its label or button. Needs a
# Chinese font (fonts-noto-cjk).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# The renderer runs on the simulated desktop of the test support library, built with the tests;
# the English set needs the compiled translation beside the build.
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target tarnwall_screenshots tarnwall_translations
folder=${1:-docs/screenshots}
render() {
    env -u LC_ALL LANGUAGE="$1" LC_MESSAGES="$2" build/dev/tools/screenshots/tarnwall_screenshots "$3" \
        2> >(grep -v "This plugin does not support" >&2)
}
render zh_CN zh_CN.UTF-8 "$folder"
render en en_US.UTF-8 "$folder/en"
