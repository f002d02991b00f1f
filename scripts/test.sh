#!/usr/bin/env bash
# Builds and runs every test suite twice: a plain debug build and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer. Pass a preset name to run only that one.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(dev asan)

jobs=$(nproc)
for preset in "${presets[@]}"; do
    echo "=== $preset ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
