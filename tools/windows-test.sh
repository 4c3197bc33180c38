#!/usr/bin/env bash
# The Windows build's proof under Wine, run by `tools/windows.sh --test`: the logic tests with every
# temporary file in a folder named 导出, a round of orvalo-cli.exe in such a folder (a book, postings
# in pinyin order, a GBK Alipay bill, export, print, import, backup, restore) whose results Linux's
# orvalo-cli must read alike, a household of orvalo-cli.exe and Linux's orvalo-cli keeping one book
# through one folder, then the installer (tools/windows-installer-test.sh). Every part runs
# even when one before it fails; the run fails at its end, naming the parts that failed.
#   tools/windows-test.sh BUILD_DIR PROGRAM_FOLDER TOOLCHAIN_DIR
set -uo pipefail
build="$1"
folder="$2"
root="$3"
repo="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="$root/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Chinese arguments reach the programs as UTF-16 through the locale; the ANSI code page stays 1252,
# so a path handed to a library in ANSI fails here where a Chinese Windows might still cope.
export LANG=C.UTF-8
export USER="${USER:-$(id -un)}"
failed=()
times=()
# Runs a part: its name, then the command; notes its time, or its failure.
part() {
  local name="$1" started
  shift
  started=$(date +%s)
  printf '\n== %s  %s\n' "$(date +%T)" "$name"
  if "$@"; then
    times+=("$name $(( $(date +%s) - started )) s")
  else
    failed+=("$name")
    times+=("$name FAILED after $(( $(date +%s) - started )) s")
  fi
}

prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || return 1
  fi
  # Every temporary folder the tests make lies in a folder named in Chinese.
  local temp='C:\users\'"$USER"'\Temp\导出'
  mkdir -p "$(winepath -u "$temp")"
  wine reg add 'HKCU\Environment' /v TEMP /d "$temp" /f >/dev/null 2>&1 &&
  wine reg add 'HKCU\Environment' /v TMP /d "$temp" /f >/dev/null 2>&1 && wineserver -w
}
part "a Wine prefix, temporary files under 导出" prefix

# The tests and their helper programs find the same DLLs and plugins the program folder carries,
# and Qt Test.
for dir in "$build" "$build/tests"; do
  cp -u "$folder"/*.dll "$folder/qt.conf" "$root/qt/bin/Qt6Test.dll" "$dir/"
  cp -ru "$folder/platforms" "$folder/styles" "$dir/"
done

# Tests that cannot pass here, each covered by the Linux run:
# - Bytes that are not UTF-8 as arguments: Windows hands programs UTF-16 command lines.
# - Linux programs and links: the sqlcipher shell (not built for Windows), pdftotext (the round
#   below reads a PDF printed under Wine with it instead) and symbolic links (QFile::link makes shell
#   shortcuts on Windows). The umask, memory-cap and glibc-iconv tests (tests/logic/posix) are not
#   built.
linux="Cli.TextThatIsNotUtf8IsRefusedNotChanged"
linux+=":Database.TheBookFileIsPrivateAndPlainSqlForTheStandardShell:ListCli.PrintWritesTheWindowsReportAsPdf"
linux+=":ListCli.ExportAndPrintRefuseAnythingAlreadyAtOutWithoutFollowingIt"
# - cmake --install lays out the Linux folder; a Windows folder comes from the zip or the installer
#   and makes its book at the first start (the installer part below checks it).
linux+=":Install.LaysOutAProgramFolderAndNeverTouchesAnExistingDatabase"
logic_tests() {
  (cd "$build/tests" && wine ./logic_tests.exe --gtest_brief=1 --gtest_filter="-$linux")
}
part "logic tests under Wine" logic_tests

# --- orvalo-cli.exe in a folder named 导出, checked by Linux's orvalo-cli -------------------------
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/导出"
win_home="$(winepath -w "$home")"
out="$home/导出"
win_out="$win_home\\导出"
linux_cli="$repo/build/orvalo-cli"
cli() { ORVALO_PASSWORD=win wine "$folder/orvalo-cli.exe" --home "$win_home" "$@" | tr -d '\r'; }
lcli() { ORVALO_PASSWORD=win "$linux_cli" --home "$home" "$@"; }
# The same command by both programs on the same book: the same bytes.
same() {
  local windows linux
  windows="$(cli "$@")" && linux="$(lcli "$@")" || return 1
  if [ "$windows" != "$linux" ]; then
    printf 'orvalo-cli %s differs:\n-- Windows\n%s\n-- Linux\n%s\n' "$*" "$windows" "$linux" >&2
    return 1
  fi
  printf '%s\n' "$windows"
}
# Read whole before looking: grep -q would stop early and pipefail would take the reader's broken
# pipe for a failure.
holds() {
  local text="$2"
  [[ "$text" == *"$3"* ]] || { echo "$1 lacks $3" >&2; return 1; }
}

# Linux's orvalo-cli, built here when the clone has none yet (with Linux's libraries, not the
# Windows ones tools/windows.sh points pkg-config at); its output is shown only when it fails.
linux_build() {
  [ -x "$linux_cli" ] && return 0
  local log
  log="$(mktemp)"
  if ! (unset PKG_CONFIG_LIBDIR && bash "$repo/tools/deps.sh" &&
        cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache) &&
        cmake --build "$repo/build" --target orvalo-cli --parallel "${JOBS:-$(nproc)}") >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
book() {
  cli init && cli book create 家 || return 1
  local category
  # Names whose pinyin order differs from their code points' (丙 bing < 甲 jia < 乙 yi). Latin
  # letters sort after Chinese on Linux and before it on Windows, so none is among them.
  for category in 工资 利息 奖金 其他收入 甲 乙 丙 中奖奖金; do
    cli entry add income --book 家 --date 2026-12-01 --amount 10 --account 银行卡 --category "$category" \
      --member 爸爸 --remark 十二月 >/dev/null || return 1
  done
  cli entry add expense --book 家 --date 2026-12-02 --amount 30 --account 现金 --category 食品 --member 妈妈 >/dev/null
}
pinyin() {
  local stats names
  stats="$(same report stats --book 家 --side income --sort 名称升序 --from 2026-12-01 --to 2026-12-31)" || return 1
  names="$(printf '%s\n' "$stats" | tail -n +2 | cut -f1 | tr '\n' ' ')"
  echo "名称升序: $names"
  [ "$names" = "丙 工资 甲 奖金 利息 其他收入 乙 中奖奖金 " ] || { echo "not in pinyin order" >&2; return 1; }
  same report stats --book 家 --side income --group 账户名称 --sort 名称降序 --from 2026-12-01 --to 2026-12-31 >/dev/null
}
alipay() {
  cp "$repo/tests/fixtures/bills/alipay-gbk.csv" "$out/支付宝账单.csv"
  # The previews write nothing; then Windows books it and both must list the same expenses.
  local windows linux
  windows="$(cli import bill "$win_out\\支付宝账单.csv" --book 家 --member 爸爸 --dry-run)" || return 1
  linux="$(lcli import bill "$out/支付宝账单.csv" --book 家 --member 爸爸 --dry-run)" || return 1
  [ "$windows" = "$linux" ] || { printf 'the previews differ:\n%s\n--\n%s\n' "$windows" "$linux" >&2; return 1; }
  printf '%s\n' "$windows"
  cli import bill "$win_out\\支付宝账单.csv" --book 家 --member 爸爸 || return 1
  same entry list expense --book 家 >/dev/null
}
files() {
  local text
  cli export income --book 家 --out "$win_out\\收入.xlsx" || return 1
  text="$(unzip -p "$out/收入.xlsx")" && holds "the workbook" "$text" 工资 || return 1
  cli print income --book 家 --out "$win_out\\收入.pdf" || return 1
  text="$(pdftotext "$out/收入.pdf" -)" && holds "the PDF" "$text" 工资 || return 1
  cli report stats --book 家 --from 2026-12-01 --to 2026-12-31 --out "$win_out\\统计.xlsx" || return 1
  text="$(unzip -p "$out/统计.xlsx")" && holds "the statistics workbook" "$text" 中奖奖金 || return 1
  cp "$repo/tests/fixtures/import/income.xls" "$out/收入导入.xls"
  [ "$(cli import income "$win_out\\收入导入.xls" --book 家)" = 3 ] || { echo "the .xls import did not book 3 rows" >&2; return 1; }
  echo "exported, printed and imported in 导出"
}
backup_restore() {
  local backup before after
  cli backup "$win_out" || return 1
  backup="$(ls "$out"/*.hbq)" && [ "$(printf '%s\n' "$backup" | wc -l)" = 1 ] || { echo "no one backup in 导出" >&2; return 1; }
  before="$(same entry list income --book 家)" || return 1
  cli entry add income --book 家 --date 2026-12-03 --amount 99 --account 银行卡 --category 工资 --member 爸爸 >/dev/null
  cli restore "$(winepath -w "$backup")" || return 1
  after="$(same entry list income --book 家)" || return 1
  [ "$before" = "$after" ] || { echo "the restore did not bring the book back" >&2; return 1; }
  echo "restored from 导出: the posting made after the backup is gone"
}
# A household of two computers, one on Windows and one on Linux, keeping the book through one folder:
# each posts offline, both sync twice, and both list the same book and pass check --replay.
household() {
  local linux_home="$home/linux" code what fields order windows linux
  export ORVALO_SYNC_PASSWORD="a household's long sync password" ORVALO_SYNC_WEAK_KDF=1
  mkdir -p "$out/家庭" "$linux_home"
  lwin() { ORVALO_PASSWORD=win "$linux_cli" --home "$linux_home" "$@"; }
  cli sync init --book 家 --folder "$win_out\\家庭" >/dev/null || return 1
  code="$(lwin init >/dev/null && lwin sync join --folder "$out/家庭" | tail -n 1)" || return 1
  cli sync admit "$code" >/dev/null || return 1
  cli entry add income --book 家 --date 2026-12-05 --amount 7 --account 银行卡 --category 工资 --member 爸爸 \
    --remark 视窗的 >/dev/null || return 1
  lwin entry add expense --book 家 --date 2026-12-06 --amount 3 --account 现金 --category 食品 --member 妈妈 \
    --remark 企鹅的 >/dev/null || return 1
  for _ in 1 2; do cli sync now >/dev/null && lwin sync now >/dev/null || return 1; done
  for what in "entry list income" "entry list expense" "log" "dashboard"; do
    # Local IDs may differ; the log is read in the merged order, the same on both.
    fields=2-; order=sort; [ "$what" = log ] && fields=2-11,13 && order=cat
    windows="$(cli $what --book 家 | cut -f$fields | $order)" && linux="$(lwin $what --book 家 | cut -f$fields | $order)" || return 1
    [ "$windows" = "$linux" ] || { printf '%s differs:\n-- Windows\n%s\n-- Linux\n%s\n' "$what" "$windows" "$linux" >&2; return 1; }
  done
  windows="$(cli log --book 家)" || return 1
  holds "the merged log" "$windows" 企鹅的 && holds "the merged log" "$windows" 视窗的 || return 1
  cli check --book 家 --replay >/dev/null && lwin check --book 家 --replay >/dev/null || return 1
  echo "one book on Windows and Linux through 导出\\家庭: the same postings, log and dashboard, check --replay on both"
}
part "Linux's orvalo-cli, to compare with" linux_build
part "orvalo-cli.exe: a book in pinyin names" book
part "orvalo-cli.exe: 名称升序 in pinyin order, as on Linux" pinyin
part "orvalo-cli.exe: a GBK Alipay bill booked as on Linux" alipay
part "orvalo-cli.exe: export, print and import in 导出" files
part "orvalo-cli.exe: backup into and restore from 导出" backup_restore
part "the whole book checked by both programs" same check --book 家
part "orvalo-cli.exe and Linux's orvalo-cli keep one book through one folder" household

# --- the installer ----------------------------------------------------------------------------------
part "the installer: silent and interactive install, start, install over, uninstall" \
  bash "$repo/tools/windows-installer-test.sh" "$repo/dist/Orvalo-Setup.exe" "$root"

printf '\n== times of the proof\n'
printf '  %s\n' "${times[@]}"
if [ "${#failed[@]}" -gt 0 ]; then
  printf '== the Windows proof FAILED in: %s\n' "${failed[*]}"
  exit 1
fi
echo "== the Windows proof passed"
