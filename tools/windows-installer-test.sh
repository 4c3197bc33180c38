#!/usr/bin/env bash
# The installer's proof under Wine, in a prefix of its own with an X server of its own: a silent
# install into a folder named in Chinese, the program started, a book made, an install over it that
# keeps the book, a silent uninstall that keeps it too; then the same by hand (keys pressed as a
# user would) into the default folder, with the finish page starting the program.
#   tools/windows-installer-test.sh SETUP.exe TOOLCHAIN_DIR
# ORVALO_SHOTS=DIR keeps screenshots of the pages.
set -euo pipefail
setup="$1"
root="$2"
# No menu entries on this machine's desktop for the shortcuts made (winemenubuilder), and a home of
# its own: Wine links the prefix's Desktop to the home folder.
export WINEPREFIX="$root/wine-installer" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=C.UTF-8 USER="${USER:-$(id -un)}"
home="$(mktemp -d)"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
shots="${ORVALO_SHOTS:-}"
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
# The installer's pages are in 宋体 (SimSun) and its message box in the system's dialog font, as on a
# Chinese Windows; Wine has neither, so Debian's Noto CJK face stands in for them.
for face in 宋体 SimSun Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2'; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d 'Noto Sans CJK SC' /f >/dev/null 2>&1
done
users="$WINEPREFIX/drive_c/users/$USER"

# An X server no one else uses, and a window manager for the focus.
display=40
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
openbox=$!
cleanup() { wineserver -k 2>/dev/null || true; kill "$openbox" "$xvfb" 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT

fail() { echo "installer: $*" >&2; exit 1; }
# Waits (up to two minutes: Wine is slow on a loaded machine) until the command succeeds.
await() {
  local what="$1" i
  shift
  for i in $(seq 240); do "$@" >/dev/null 2>&1 && return 0; sleep 0.5; done
  fail "gave up waiting for $what"
}
window() { xdotool search --onlyvisible --name "$1" | head -n1 | grep -q .; }
# Presses a key in the visible window whose title matches.
press() {
  local id
  await "a window named $1" window "$1"
  id="$(xdotool search --onlyvisible --name "$1" | tail -n1)"
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  sleep 1
  [ -n "$shots" ] && import -window root "$shots/installer-$3.png"
  xdotool key --clearmodifiers "$2"
}
hash_of() { sha256sum "$1" | cut -d' ' -f1; }
cli() { ORVALO_PASSWORD=win wine "$1/orvalo-cli.exe" --home "$(winepath -w "$1")" "${@:2}" | tr -d '\r'; }
shortcuts() {
  [ -f "$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Orvalo记账软件/Orvalo记账软件.lnk" ] &&
  [ -f "$users/Desktop/Orvalo记账软件.lnk" ]
}
registered() { wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvalo' >/dev/null 2>&1; }
# Starts Account.exe, waits for its window and its first book file, ends it.
start_program() {
  local dir="$1" pid
  wine "$dir/Account.exe" >/dev/null 2>&1 &
  pid=$!
  await "Data\\db.hbq made at the first start" test -f "$dir/Data/db.hbq"
  await "the new-book window of the first start" window '新建账簿'
  sleep 3 # painted
  [ -n "$shots" ] && import -window root "$shots/installer-first-start.png"
  kill "$pid" 2>/dev/null || true
  wineserver -w
}

echo "-- silent install into C:\\家庭账本\\Orvalo"
chosen="$WINEPREFIX/drive_c/家庭账本/Orvalo"
wine "$setup" /S '/D=C:\家庭账本\Orvalo'
wineserver -w
for f in Account.exe Update.exe orvalo-cli.exe Uninstall.exe Qt6Core.dll platforms/qwindows.dll Music/1.mp3; do
  [ -f "$chosen/$f" ] || fail "$f was not installed"
done
[ -d "$chosen/Backup" ] || fail "no Backup folder"
[ ! -e "$chosen/Data" ] || fail "the installer made Data"
shortcuts || fail "no Start menu entry or desktop shortcut"
registered || fail "not listed among the installed programs"
start_program "$chosen"
echo "started; Data\\db.hbq made at the first start"
cli "$chosen" book create 家 >/dev/null
cli "$chosen" entry add income --book 家 --date 2026-12-01 --amount 12.5 --account 银行卡 --category 工资 --member 爸爸 >/dev/null
book="$(hash_of "$chosen/Data/db.hbq")"

echo "-- installed over (the folder comes from the registry)"
wine "$setup" /S
wineserver -w
[ "$(hash_of "$chosen/Data/db.hbq")" = "$book" ] || fail "installing over changed the book"
[ "$(cli "$chosen" entry list income --book 家 | cut -f4)" = 12.50 ] || fail "the book lost its posting"
echo "the book is kept"

echo "-- silent uninstall"
wine "$chosen/Uninstall.exe" /S
wineserver -w
await "the uninstaller" test ! -e "$chosen/Uninstall.exe"
for f in Account.exe orvalo-cli.exe Qt6Core.dll platforms Music; do
  [ ! -e "$chosen/$f" ] || fail "$f was left behind"
done
! shortcuts || fail "the shortcuts were left behind"
! registered || fail "still listed among the installed programs"
[ "$(hash_of "$chosen/Data/db.hbq")" = "$book" ] || fail "the uninstaller touched the book"
[ -d "$chosen/Backup" ] || fail "the uninstaller deleted Backup"
echo "the program is gone; Data\\db.hbq and Backup\\ are kept"

echo "-- by hand into the default folder"
default="$users/AppData/Local/Programs/Orvalo"
wine "$setup" >/dev/null 2>&1 &
press 'Orvalo记账软件 安装' Return directory   # the folder page's 安装(I)
await "the installed files" test -f "$default/Uninstall.exe"
sleep 2
press 'Orvalo记账软件 安装' Return finish      # 完成(F), 运行 ticked
await "the program started by the finish page" test -f "$default/Data/db.hbq"
await "the new-book window of the first start" window '新建账簿'
sleep 3 # painted
[ -n "$shots" ] && import -window root "$shots/installer-started.png"
wineserver -k
shortcuts || fail "no shortcuts after the interactive install"
echo "installed by hand and started from the finish page"

wine "$default/Uninstall.exe" >/dev/null 2>&1 &
press 'Orvalo记账软件 卸载' Return confirm     # 卸载(U)
press '^Orvalo记账软件 卸载$|^Orvalo记账软件$' Return keep-books   # the question; 否 is the default
await "the uninstaller" test ! -e "$default/Account.exe"
sleep 2
press 'Orvalo记账软件 卸载' Return done
wineserver -w
[ -f "$default/Data/db.hbq" ] || fail "the uninstaller by hand deleted the book"
! shortcuts || fail "the shortcuts were left behind"
echo "uninstalled by hand; the book is kept"
