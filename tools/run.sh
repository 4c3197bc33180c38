#!/usr/bin/env bash
# Builds, lays out a program folder (default ~/Orvalo), adds Orvalo to the desktop's
# application menu and starts Account in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --run
prefix="$(realpath -m "${1:-$HOME/Orvalo}")"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
cmake --install build --prefix "$prefix"
bash tools/desktop-entry.sh "$prefix"
exec "$prefix/Account"
