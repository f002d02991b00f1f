#!/usr/bin/env bash
# Extracts the interface's texts from the sources into translations/*.ts (new texts come in
# unfinished, removed ones go). The test suite's TranslationsMatchSources runs the same
# extraction into a copy and fails while anything is left to do.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
for ts in translations/tarnwall_en.ts; do
    cmake -DLUPDATE="$lupdate" -DSOURCE_DIR="$PWD" -DTS_FILE="$PWD/$ts" -P cmake/Translations.cmake
done
