#!/bin/bash
# Three program folders keep one book through one plain folder, from the command line alone:
# each works offline (postings, a rename, a change of the same posting as another device, the same
# due plan executed on two devices), then `sync now` runs on each, twice, and a fourth device joins
# from the checkpoint the last of them sealed. Every device must then list the same postings, log and
# dashboard, pass check and check --replay, and the folder must hold none of the book's remarks in
# the clear.
#   tools/sync-cli-round.sh [build/orvalo-cli]
set -euo pipefail
cli=$(realpath "${1:-build/orvalo-cli}")
root=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$root"' EXIT
export ORVALO_SYNC_PASSWORD="a household's long sync password" ORVALO_SYNC_WEAK_KDF=1 ORVALO_SYNC_CHECKPOINT_OPS=5
folder=$root/shared
mkdir -p "$folder"
run() { local home=$1; shift; "$cli" --home "$root/$home" "$@"; }
step() { echo "== $*"; }

for d in a b c d; do run $d init >/dev/null; done
run a book create 家 --no-defaults >/dev/null
run a entry add income --book 家 --amount 100 --account 现金 --category 工资 --member 爸爸 --remark 共有的一笔 >/dev/null
today=$(date +%F)
run a plan add expense --book 家 --category 房租 --amount 1500 --account 现金 --member 爸爸 --remark 每月房租 \
  --from "$today" --to "$(date -d tomorrow +%F)" --rule daily >/dev/null
step "a: sync init"; run a sync init --book 家 --folder "$folder"
for d in b c; do
  code=$(run $d sync join --folder "$folder" | tail -1)
  step "$d joined, admitted with $code"; run a sync admit "$code" >/dev/null
done
for d in a b c a b c; do run $d sync now >/dev/null; done

step "offline work"
run a entry add expense --book 家 --amount 12.5 --account 现金 --category 菜 --member 妈妈 --remark 甲的菜钱 >/dev/null
run b entry add expense --book 家 --amount 30 --account 现金 --category 交通 --member 爸爸 --remark 乙的车费 >/dev/null
run c account rename 现金 钱包 --book 家
run c entry add income --book 家 --amount 7 --account 钱包 --category 奖金 --member 妈妈 --remark 丙的奖金 >/dev/null
run a entry modify income 1 --book 家 --amount 110 --account 现金 --category 工资 --member 爸爸 --remark 甲改过
run b entry modify income 1 --book 家 --amount 120 --account 现金 --category 工资 --member 爸爸 --remark 乙改过
run a plan execute-due --book 家
run b plan execute-due --book 家

step "sync now on each, twice (sent, received, applied, refused)"
for d in a b c a b c; do echo "$d: $(run $d sync now | cut -f2 | paste -sd' ')"; done

step "d joins from the latest checkpoint"
code=$(run d sync join --folder "$folder" | tail -1)
run a sync admit "$code" >/dev/null
echo "d: $(run d sync now | cut -f2 | paste -sd' '); checkpoint held $(run d sync status | sed -n 's/^checkpoint\t//p') operations"
started=$(run d sync status | sed -n 's/^checkpoint\t//p')
[ "${started:-0}" -gt 0 ] || { echo "no checkpoint was sealed"; exit 1; }

status=0
for what in "entry list income" "entry list expense" "log" "dashboard" "sync conflicts"; do
  # Rows made after genesis may have other local IDs on each device, so the entry lists, in ID order,
  # are compared as sets of rows without their IDs. The log is read in the merged order, the same on
  # every device, and compared in it; it names its posting by local ID too (its 12th column).
  fields=2-; order=sort; [ "$what" = log ] && fields=2-11,13 && order=cat
  ref=$(run a $what --book 家 | cut -f$fields | $order)
  for d in b c d; do
    if [ "$(run $d $what --book 家 | cut -f$fields | $order)" != "$ref" ]; then echo "DIFFERS on $d: $what"; status=1; fi
  done
done
echo "-- the book on a:"; run a entry list income --book 家; run a entry list expense --book 家; run a dashboard --book 家
echo "-- conflicts:"; run a sync conflicts --book 家
for d in a b c d; do
  if ! run $d check --book 家 --replay >"$root/check-$d.txt"; then echo "check FAILED on $d"; cat "$root/check-$d.txt"; status=1; fi
done
echo "check and check --replay: $(grep -h replay "$root"/check-*.txt | paste -sd' ')"
clear=0
for remark in 共有的一笔 甲的菜钱 乙的车费 丙的奖金 甲改过 乙改过 每月房租 钱包; do
  if grep -r -q "$remark" "$folder"; then echo "IN THE CLEAR in the folder: $remark"; clear=1; status=1; fi
done
echo "grep -r of the folder for each remark and name: $([ $clear = 0 ] && echo nothing found || echo found, see above)"
[ $status = 0 ] && echo "round passed" || echo "round FAILED"
exit $status
