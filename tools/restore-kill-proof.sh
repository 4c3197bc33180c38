#!/usr/bin/env bash
# Kills `orvalo-cli restore` at its writes, syncs, links, renames and unlinks (strace's fault injection:
# SIGKILL on the Nth call of each), then starts the program on the book and restores again. After
# every kill the book is the old one, or the restored one with the old one's whole copy in Backup/;
# the second restore ends with the restored book and leaves no staging file behind.
#
#   tools/restore-kill-proof.sh ORVALO_CLI [EVERY] [JOBS]
# EVERY: try every EVERY-th write (1, the default, tries them all; the first and the last are always
# tried); every sync, link, rename and unlink is tried whatever EVERY is. JOBS: trials run at once (default 4).
set -uo pipefail
cli=${1:?usage: restore-kill-proof.sh ORVALO_CLI [EVERY] [JOBS]}
every=${2:-1}
jobs=${3:-4}
command -v strace >/dev/null || { echo "strace is not installed (tools/deps.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export cli work
calls=(write pwrite64 fsync fdatasync link linkat rename renameat renameat2 unlink unlinkat)

run() { "$cli" --home "$@"; }
export -f run

# The old book (a few postings more than the backup) and the backup that is restored over it.
base=$work/base
run "$base" init >/dev/null && run "$base" book create 家 >/dev/null || exit 1
for amount in 1 2; do
  run "$base" entry add income --book 家 --date 2024-05-01 --amount $amount --account 现金 --category 工资 --member 爸爸 >/dev/null || exit 1
done
mkdir -p "$work/backup"
backup=$(run "$base" backup "$work/backup") || exit 1
for amount in 3 4 5; do
  run "$base" entry add expense --book 家 --date 2024-05-02 --amount $amount --account 现金 --category 餐饮 --member 爸爸 >/dev/null || exit 1
done
cp -p "$base/Data/db.hbq" "$work/old.hbq"
run "$base" log --book 家 >"$work/old.log" || exit 1
run "$base" restore "$backup" >/dev/null || exit 1
run "$base" log --book 家 >"$work/new.log" || exit 1
cmp -s "$work/old.log" "$work/new.log" && { echo "the backup does not differ from the book" >&2; exit 1; }
export backup

# A home holding the old book, as each trial starts.
fresh() {
  rm -rf "$1" && mkdir -p "$1/Data" && chmod 700 "$1" "$1/Data" && cp -p "$work/old.hbq" "$1/Data/db.hbq"
}
export -f fresh

# True when one of the home's kept copies holds the old book whole.
old_book_kept() {
  local home=$1 kept scratch=$1.kept
  for kept in "$home"/Backup/*-db.hbq; do
    [ -f "$kept" ] || continue
    rm -rf "$scratch" && mkdir -p "$scratch/Data" && cp -p "$kept" "$scratch/Data/db.hbq"
    run "$scratch" log --book 家 2>/dev/null | cmp -s - "$work/old.log" && return 0
  done
  return 1
}
export -f old_book_kept

# One kill point: prints "call n killed|ran old|new" or "LOST call n: why".
trial() {
  local call=$1 n=$2 home=$work/t-$1-$2 rc state
  fresh "$home"
  strace -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when="$n" \
    "$cli" --home "$home" restore "$backup" >/dev/null 2>&1
  rc=$?
  local fate=ran
  [ $rc -eq 137 ] && fate=killed
  [ $rc -ne 0 ] && [ $rc -ne 137 ] && { echo "LOST $call $n: the restore failed with $rc"; return; }
  # A start: the program opens the book (a transaction cut short is rolled back) and checks it.
  run "$home" check --book 家 >/dev/null 2>&1 || { echo "LOST $call $n: the book fails the check after the kill"; return; }
  if run "$home" log --book 家 | cmp -s - "$work/old.log"; then
    state=old
  elif run "$home" log --book 家 | cmp -s - "$work/new.log"; then
    state=new
    old_book_kept "$home" || { echo "LOST $call $n: restored, and no whole copy of the old book in Backup/"; return; }
  else
    echo "LOST $call $n: the book is neither the old one nor the restored one"; return
  fi
  run "$home" restore "$backup" >/dev/null 2>&1 || { echo "LOST $call $n: the second restore failed"; return; }
  run "$home" log --book 家 | cmp -s - "$work/new.log" || { echo "LOST $call $n: the second restore did not restore"; return; }
  old_book_kept "$home" || { echo "LOST $call $n: no whole copy of the old book after the second restore"; return; }
  local stray
  stray=$(find "$home/Data" "$home/Backup" -name '*.part*' | head -1)
  [ -z "$stray" ] || { echo "LOST $call $n: a staging file stays: $stray"; return; }
  [ "$(ls "$home/Data")" = db.hbq ] || { echo "LOST $call $n: Data holds $(ls "$home/Data" | tr '\n' ' ')"; return; }
  echo "$call $n $fate $state"
  rm -rf "$home" "$home.kept"
}
export -f trial

# How many calls of each kind one restore makes.
fresh "$work/count"
strace -o "$work/trace" -e trace="$(IFS=,; echo "${calls[*]}")" "$cli" --home "$work/count" restore "$backup" >/dev/null || exit 1
points=()
for call in "${calls[@]}"; do
  total=$(grep -c "^$call(" "$work/trace")
  [ "$total" -gt 0 ] || continue
  for ((n = 1; n <= total; n++)); do
    step=1
    case $call in write | pwrite64) step=$every ;; esac
    if [ $(((n - 1) % step)) -eq 0 ] || [ $n -eq "$total" ]; then points+=("$call $n"); fi
  done
  echo "$call: $total calls"
done

printf '%s\n' "${points[@]}" | xargs -P "$jobs" -L 1 bash -c 'trial "$0" "$1"' >"$work/results" 2>"$work/noise" # the shell reports each kill there
sort -k1,1 -k2,2n "$work/results" | awk '$1 == "LOST"' >&2
tried=$(wc -l <"$work/results")
lost=$(grep -c '^LOST' "$work/results")
killed=$(grep -c ' killed ' "$work/results")
old=$(grep -c ' old$' "$work/results")
new=$(grep -c ' new$' "$work/results")
echo "restore kill points: $tried tried, $killed killed ($old left the old book, $new the restored one beside the old one's copy), $lost lost"
[ "$lost" -eq 0 ] && [ "$tried" -eq "${#points[@]}" ]
