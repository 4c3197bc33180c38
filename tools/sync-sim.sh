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
# Seeds go out in chunks to whichever process is free, so slow schedules (five devices) do not
# leave the others idle at the end; each finished chunk's summary lands in the output folder
# (ORVALO_SIM_OUT keeps it, for watching a long run: grep -l ' seeds from ' "$ORVALO_SIM_OUT"/*).
chunk=${ORVALO_SIM_CHUNK:-25}
if [ -n "${ORVALO_SIM_OUT:-}" ]; then out=$ORVALO_SIM_OUT; mkdir -p "$out"; else out=$(mktemp -d); trap 'rm -rf "$out"' EXIT; fi
start=$(date +%s)
for ((from = first; from < first + count; from += chunk)); do
  echo "$from $(( chunk < first + count - from ? chunk : first + count - from ))"
done | xargs -P "$jobs" -n 2 sh -c '"$0" --first "$2" --seeds "$3" >"$1/$2.txt" 2>&1' "$build/tests/orvalo-sync-sim" "$out" \
  || true
cat "$out"/*.txt | grep -v ' seeds from ' || true
failed=$(cat "$out"/*.txt | grep -c 'FAILED' || true)
ops=$(cat "$out"/*.txt | sed -n 's/.* failed; \([0-9]*\) operations.*/\1/p' | awk '{s += $1} END {print s + 0}')
echo "$count seeds from $first: $failed failed, $ops operations, $(( $(date +%s) - start )) s on $jobs processes"
done=$(grep -l ' seeds from ' "$out"/*.txt | wc -l)
chunks=$(( (count + chunk - 1) / chunk ))
[ "$done" -eq "$chunks" ] || { echo "only $done of $chunks chunks finished"; exit 1; }
[ "$failed" -eq 0 ]
