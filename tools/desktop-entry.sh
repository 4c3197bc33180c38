#!/usr/bin/env bash
# Installs the application-menu entry and icon of the program folder PREFIX for this user.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="$(realpath -m "$1")"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps"
install -m 0644 account/desktop/orvalo.svg "$data/icons/hicolor/scalable/apps/orvalo.svg"
# A quoted Exec argument escapes \ " ` $ with a backslash, and the value escapes backslashes again.
exec_path="$(printf '%s' "$prefix/Account" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g')"
path_value="$(printf '%s' "$prefix" | sed -e 's/\\/\\\\/g')"
cat > "$data/applications/orvalo.desktop.part" <<ENTRY
[Desktop Entry]
Type=Application
Name=Orvalo
Name[zh_CN]=Orvalo记账软件
GenericName=Home Bookkeeping
GenericName[zh_CN]=家庭记账
Comment=Household books: income, expenses, transfers, debts and reports
Comment[zh_CN]=家庭账簿：收入、支出、转账、债务与报表
Exec="$exec_path"
Path=$path_value
Icon=orvalo
Terminal=false
Categories=Office;Finance;
ENTRY
mv "$data/applications/orvalo.desktop.part" "$data/applications/orvalo.desktop"
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$data/applications" || true
fi
echo "Orvalo is in the application menu: $data/applications/orvalo.desktop"
