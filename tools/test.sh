#!/usr/bin/env bash
# Builds and runs every test without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALO_WARNINGS_AS_ERRORS=ON
cmake --build build -j2
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -E '^sync_sim'
# The household simulation's four parts run side by side: they share nothing.
ctest --test-dir build --output-on-failure -R '^sync_sim' -j 4
