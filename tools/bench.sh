#!/usr/bin/env bash
# Builds and runs the benchmark: a book with a million postings (or the count given), and an import
# of 100,000 income rows (or the second count given) into it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target orvalo-bench
build/bench/orvalo-bench "${1:-1000000}" "${2:-100000}"
