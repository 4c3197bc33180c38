#!/bin/bash
# Builds the household simulation three times, each with one rule of the merge broken on purpose,
# and runs seeds until the simulation catches it:
#   arrival   ops applied in the order they arrive (no rewind to their place)
#   base      the edit-base check skipped (a stale edit applies as if it saw the latest version)
#   plans     a plan's execution state ignored (the run's own edit of the plan row still stops a second run)
#   plans-unguarded   the state ignored and the run not counted as an edit of the plan row: a plan
#             executed on two devices would post twice
#   tools/sync-sabotage.sh [MAX_SEEDS [RULE...]]     (ORVALO_SABOTAGE_DIR: where the trees are built)
# Prints, for each, the first seed that fails and what it says; exit 1 when one is not caught.
set -euo pipefail
cd "$(dirname "$0")/.."
max=${1:-300}
shift || true
rules=${*:-arrival base plans}
root=$(mktemp -d -p "${ORVALO_SABOTAGE_DIR:-/tmp}")
trap 'git worktree remove --force "$root/tree" >/dev/null 2>&1 || true; rm -rf "$root"' EXIT
# The committed tree: commit what should be sabotaged first.
git worktree add --detach "$root/tree" HEAD >/dev/null 2>&1

break_rule() {
  case $1 in
    arrival) sed -i 's/^    if (!tip || CanonicalOrder{}(\*tip, fresh.front())) {$/    if (true) {/' "$root/tree/sync/journal/SyncMerge.cpp"
             sed -i 's/^    std::sort(fresh.begin(), fresh.end(), CanonicalOrder{});$//' "$root/tree/sync/journal/SyncMerge.cpp" ;;
    base)    sed -i 's/^        if (!same \&\& !m_replay->overBase())$/        if (false)/' "$root/tree/sync/journal/SyncOpScope.cpp" ;;
    plans)   sed -i 's/if (r \&\& (r->executed || r->date > today))/if (r \&\& r->date > today)/; s/if (db.changes() == 1) {/if (true) {/' "$root/tree/plans/logic/Plans.cpp" ;;
    plans-unguarded)
             break_rule plans
             sed -i 's/^                op.edited(Table, r->id);$//' "$root/tree/plans/logic/Plans.cpp" ;;
  esac
}

status=0
for rule in $rules; do
  git -C "$root/tree" checkout -q -- .
  before=$(cd "$root/tree" && git diff | md5sum)
  break_rule "$rule"
  if [ "$(cd "$root/tree" && git diff | md5sum)" = "$before" ]; then
    echo "$rule: the rule to break was not found in the source"; status=1; continue
  fi
  cmake -S "$root/tree" -B "$root/build-$rule" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
  cmake --build "$root/build-$rule" --target orvalo-sync-sim >/dev/null
  caught=""
  for ((seed = 1; seed <= max; seed++)); do
    if out=$("$root/build-$rule/tests/orvalo-sync-sim" --first "$seed" --seeds 1 --no-shrink 2>&1); then continue; fi
    caught=$(echo "$out" | grep FAILED | head -1); break
  done
  if [ -n "$caught" ]; then echo "$rule: caught at seed $seed of $max: $caught"
  else echo "$rule: NOT caught in $max seeds"; status=1; fi
done
exit $status
