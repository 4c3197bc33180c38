#!/bin/bash
# The household simulation over N seeded schedules (default 300), split across the machine's cores:
#   tools/sync-sim.sh [N] [FIRST]        e.g. tools/sync-sim.sh 10000
# Builds build/tests/orvalo-sync-sim if needed. Prints each failing seed with a shortened schedule
# that still fails, and the totals; exit 1 when any seed failed.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-300}
first=${2:-1}
build=${ORVALO_BUILD_DIR:-build}
if [ ! -x "$build/tests/orvalo-sync-sim" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target orvalo-sync-sim
fi
jobs=${ORVALO_SIM_JOBS:-$(nproc)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$(date +%s)
per=$(( (count + jobs - 1) / jobs ))
pids=()
for ((j = 0; j < jobs; j++)); do
  from=$(( first + j * per ))
  n=$(( per < first + count - from ? per : first + count - from ))
  (( n > 0 )) || break
  "$build/tests/orvalo-sync-sim" --first "$from" --seeds "$n" >"$out/$j.txt" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$out"/*.txt | grep -v ' seeds from ' || true
failed=$(cat "$out"/*.txt | grep -c 'FAILED' || true)
ops=$(cat "$out"/*.txt | sed -n 's/.* failed; \([0-9]*\) operations.*/\1/p' | awk '{s += $1} END {print s + 0}')
echo "$count seeds from $first: $failed failed, $ops operations, $(( $(date +%s) - start )) s on $jobs processes"
exit $status
