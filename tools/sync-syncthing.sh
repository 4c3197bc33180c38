#!/bin/bash
# Three program folders keep one book through three Syncthing instances on this computer: each
# instance listens on 127.0.0.1 only (no global or local discovery, no relays, no NAT traversal),
# shares one folder with the other two by device ID through its REST API, and each program folder
# syncs through its own instance's copy of that folder. Random postings, changes, deletes and a
# rename are made on random devices with `sync now` after each, for a few minutes; one instance is
# stopped in the middle and brought back. Then `sync now` runs on each in turn until all three list
# the same book; they must do so within a bound, pass check and check --replay, and hold every
# posting made exactly once.
#   tools/sync-syncthing.sh [build/orvalo-cli [SECONDS]]      (KEEP=1 keeps the folders)
set -euo pipefail
cli=$(realpath "${1:-build/orvalo-cli}")
seconds=${2:-180}
bound=${ORVALO_CONVERGE_BOUND:-120} # seconds from the last write until every device lists the same book
command -v syncthing >/dev/null || apt-get install -y -q --no-install-recommends syncthing >/dev/null
command -v curl >/dev/null || apt-get install -y -q --no-install-recommends curl >/dev/null

root=$(mktemp -d)
pids=()
stop_all() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap 'stop_all; [ -n "${KEEP:-}" ] && echo "kept $root" || rm -rf "$root"' EXIT
export ORVALO_SYNC_PASSWORD="a household's long sync password" ORVALO_SYNC_WEAK_KDF=1 ORVALO_SYNC_CHECKPOINT_OPS=50
export ORVALO_PASSWORD=
devices=(a b c)
base=$(( 20000 + RANDOM % 20000 ))
key=orvalo-test-$RANDOM$RANDOM
gui() { echo $(( base + $1 )); }            # REST port of instance n
listen() { echo $(( base + 10 + $1 )); }    # sync protocol port of instance n
api() { local n=$1 method=$2 path=$3; shift 3; curl -sf -X "$method" -H "X-API-Key: $key" "$@" "http://127.0.0.1:$(gui $n)$path"; }
run() { local d=$1; shift; "$cli" --home "$root/$d" "$@"; }
step() { echo "== $(date +%T) $*"; }

start_instance() {
  local n=$1
  syncthing serve --home="$root/st$n" --no-browser --no-restart --no-upgrade --no-default-folder --skip-port-probing \
    --gui-address="127.0.0.1:$(gui $n)" --gui-apikey="$key" --logfile="$root/st$n.log" >/dev/null 2>&1 &
  pids[$n]=$!
  for _ in $(seq 100); do api "$n" GET /rest/system/ping >/dev/null 2>&1 && return 0; sleep 0.2; done
  echo "instance $n did not start"; cat "$root/st$n.log"; exit 1
}

step "three Syncthing instances on 127.0.0.1"
ids=()
for n in 0 1 2; do
  syncthing generate --home="$root/st$n" --no-default-folder --skip-port-probing >/dev/null 2>&1
  ids[$n]=$(syncthing serve --home="$root/st$n" --device-id)
  mkdir -p "$root/share$n"
  # Before the first start: one TCP listener on 127.0.0.1, and nothing that reaches beyond this
  # computer (discovery servers, local broadcasts, relays, NAT traversal, usage and crash reports).
  sed -i -e "s|<listenAddress>default</listenAddress>|<listenAddress>tcp://127.0.0.1:$(listen $n)</listenAddress>|" \
    -e 's|<globalAnnounceEnabled>true<|<globalAnnounceEnabled>false<|' -e 's|<localAnnounceEnabled>true<|<localAnnounceEnabled>false<|' \
    -e 's|<relaysEnabled>true<|<relaysEnabled>false<|' -e 's|<natEnabled>true<|<natEnabled>false<|' \
    -e 's|<urAccepted>0<|<urAccepted>-1<|' -e 's|<crashReportingEnabled>true<|<crashReportingEnabled>false<|' \
    -e 's|<autoUpgradeIntervalH>12<|<autoUpgradeIntervalH>0<|' -e 's|<startBrowser>true<|<startBrowser>false<|' \
    "$root/st$n/config.xml"
done
for n in 0 1 2; do
  start_instance "$n"
  members=""
  for m in 0 1 2; do
    [ "$m" = "$n" ] || api "$n" POST /rest/config/devices -H 'Content-Type: application/json' -d "{
      \"deviceID\": \"${ids[$m]}\", \"name\": \"st$m\", \"addresses\": [\"tcp://127.0.0.1:$(listen $m)\"]}" >/dev/null
    members+="${members:+,}{\"deviceID\": \"${ids[$m]}\"}"
  done
  api "$n" POST /rest/config/folders -H 'Content-Type: application/json' -d "{
    \"id\": \"orvalo\", \"label\": \"orvalo\", \"path\": \"$root/share$n\", \"type\": \"sendreceive\",
    \"rescanIntervalS\": 5, \"fsWatcherEnabled\": true, \"fsWatcherDelayS\": 1, \"devices\": [$members]}" >/dev/null
done
if command -v ss >/dev/null; then
  for n in 0 1 2; do
    if ss -ltnp | grep -F "pid=${pids[$n]}," | grep -v -F '127.0.0.1:' | grep -q .; then
      echo "instance $n listens beyond 127.0.0.1:"; ss -ltnp | grep -F "pid=${pids[$n]},"; exit 1
    fi
  done
fi
for n in 0 1 2; do
  if grep -q -E "global discovery server|local (broadcast|multicast) discovery|Relay listener" "$root/st$n.log"; then
    echo "instance $n reaches beyond this computer:"; grep -E "discovery|Relay" "$root/st$n.log"; exit 1
  fi
done
echo "instances: ${ids[0]:0:7} ${ids[1]:0:7} ${ids[2]:0:7}, listening on 127.0.0.1 only"

# Waits until a file of the household has reached an instance's folder.
arrived() { local n=$1 pattern=$2; for _ in $(seq 300); do compgen -G "$root/share$n/$pattern" >/dev/null && return 0; sleep 0.2; done; return 1; }

step "a starts the household; b and c join through their own instances"
for d in a b c; do run $d init >/dev/null; done
run a book create 家 --no-defaults >/dev/null
run a entry add income --book 家 --amount 100 --account 现金 --category 工资 --member 爸爸 --remark 起始 >/dev/null
run a sync init --book 家 --folder "$root/share0" >/dev/null
for i in 1 2; do
  d=${devices[$i]}
  arrived "$i" "orvalo-sync/*/genesis/*.snap" || { echo "the household never reached instance $i"; exit 1; }
  sleep 1
  code=""
  for _ in $(seq 60); do code=$(run $d sync join --folder "$root/share$i" 2>/dev/null | tail -1) && break; sleep 1; done
  [ -n "$code" ] || { echo "$d could not join"; exit 1; }
  admitted=""
  for _ in $(seq 150); do run a sync admit "$code" >/dev/null 2>&1 && admitted=1 && break; sleep 0.2; done
  [ -n "$admitted" ] || { echo "a never saw $d's record"; exit 1; }
  echo "$d joined and was admitted"
done

# Every posting made carries a remark of its own; `made` lists them, `gone` those deleted.
made=$root/made.txt; gone=$root/gone.txt; : >"$made"; : >"$gone"
n=0
work() {
  local d=$1 kind ids id
  kind=$([ $((RANDOM % 2)) = 0 ] && echo income || echo expense)
  case $((RANDOM % 10)) in
  0|1|2|3|4)
    n=$((n + 1))
    if run $d entry add $kind --book 家 --amount $((RANDOM % 500 + 1)) --account 现金 --category 类$((RANDOM % 3)) \
         --member 爸爸 --remark "笔$d$n" >/dev/null 2>&1; then echo "笔$d$n" >>"$made"; fi ;;
  5|6|7)
    ids=$(run $d entry list $kind --book 家 | cut -f1,7 | grep -P '\t笔' || true)
    [ -n "$ids" ] || return 0
    id=$(echo "$ids" | shuf -n1)
    run $d entry modify $kind "${id%%$'\t'*}" --book 家 --amount $((RANDOM % 900 + 1)) --account 现金 --category 类9 \
      --member 妈妈 --remark "${id#*$'\t'}" >/dev/null 2>&1 || true ;;
  8)
    ids=$(run $d entry list $kind --book 家 | cut -f1,7 | grep -P '\t笔' || true)
    [ -n "$ids" ] || return 0
    id=$(echo "$ids" | shuf -n1)
    if run $d entry delete $kind "${id%%$'\t'*}" --book 家 >/dev/null 2>&1; then echo "${id#*$'\t'}" >>"$gone"; fi ;;
  9)
    # Renamed and back: the others' postings to it meanwhile follow both renames.
    run $d account rename 现金 钱包 --book 家 >/dev/null 2>&1 && run $d account rename 钱包 现金 --book 家 >/dev/null 2>&1 || true ;;
  esac
}

step "random work on every device for $seconds s, sync now after each; instance 1 stopped for a while"
end=$(( $(date +%s) + seconds ))
stopped_at=$(( $(date +%s) + seconds / 3 )); back_at=$(( $(date +%s) + 2 * seconds / 3 ))
state=up; ops=0
while [ "$(date +%s)" -lt "$end" ]; do
  now=$(date +%s)
  if [ $state = up ] && [ "$now" -ge "$stopped_at" ]; then
    kill "${pids[1]}"; wait "${pids[1]}" 2>/dev/null || true; state=down; echo "  $(date +%T) instance 1 stopped"
  elif [ $state = down ] && [ "$now" -ge "$back_at" ]; then
    start_instance 1; state=back; echo "  $(date +%T) instance 1 back"
  fi
  d=${devices[$((RANDOM % 3))]}
  work $d
  run $d sync now >/dev/null 2>"$root/now.err" || { echo "sync now failed on $d:"; cat "$root/now.err"; exit 1; }
  ops=$((ops + 1))
done
[ $state = down ] && { start_instance 1; echo "  instance 1 back"; }
last_write=$(date +%s)
echo "$ops steps, $(wc -l <"$made") postings made, $(wc -l <"$gone") deleted"

step "sync now on each until all three list the same book (bound $bound s)"
same() {
  local what ref
  for what in "entry list income" "entry list expense" "log" "dashboard" "sync conflicts"; do
    # Local IDs differ between devices; the log is read in the merged order, the same on all.
    local fields=2- order=sort; [ "$what" = log ] && fields=2-11,13 && order=cat
    ref=$(run a $what --book 家 | cut -f$fields | $order)
    for d in b c; do [ "$(run $d $what --book 家 | cut -f$fields | $order)" = "$ref" ] || return 1; done
  done
}
converged=""
while [ $(( $(date +%s) - last_write )) -le "$bound" ]; do
  for d in a b c; do run $d sync now >/dev/null 2>&1 || true; done
  if same; then converged=$(( $(date +%s) - last_write )); break; fi
  sleep 1
done
[ -n "$converged" ] || { echo "NOT converged within $bound s"; exit 1; }
echo "converged $converged s after the last write"

status=0
for d in a b c; do
  if ! run $d check --book 家 --replay >"$root/check-$d.txt"; then echo "check FAILED on $d"; cat "$root/check-$d.txt"; status=1; fi
done
echo "check and check --replay: $(grep -h replay "$root"/check-*.txt | paste -sd' ')"
# Nothing lost or doubled: every posting made and not deleted is there once, none is there twice,
# and none is there that was never made. (A deleted one may be back: a change made meanwhile on
# another device wins over the delete.)
listed=$( (run a entry list income --book 家; run a entry list expense --book 家) | cut -f7 | grep '^笔' | sort)
lost=$(comm -23 <(sort -u "$made" | comm -23 - <(sort -u "$gone")) <(echo "$listed" | sort -u))
doubled=$(echo "$listed" | uniq -d)
strange=$(comm -13 <(sort -u "$made") <(echo "$listed" | sort -u))
if [ -n "$lost$doubled$strange" ]; then
  echo "LOST: ${lost:-none}; DOUBLED: ${doubled:-none}; NEVER MADE: ${strange:-none}"; status=1
else
  echo "every posting made and not deleted is there once: $(echo "$listed" | grep -c . || true) postings" \
       "($(comm -12 <(sort -u "$gone") <(echo "$listed" | sort -u) | grep -c . || true) deleted ones back after a change elsewhere)"
fi
[ $status = 0 ] && echo "syncthing round passed" || echo "syncthing round FAILED"
exit $status
