#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev libqt6multimedia6 qt6-charts-dev
          libsqlcipher-dev sqlcipher libsodium-dev libgtest-dev libgl-dev qt6-translations-l10n
          libxlsxwriter-dev libzip-dev libfreexl-dev
          libqpdf-dev unicode-data # PDFs' text layers are mended with Unicode's radical-to-ideograph table
          libqt6opengl6-dev # Qt Charts' CMake files ask for the OpenGL module's
          strace # the restore's kill-point proof injects its kills
          poppler-utils fonts-noto-cjk) # the PDF test reads printed Chinese text back with pdftotext
if [ "${1:-}" = "--run" ]; then
  # The desktop platform plugin, needed only to run the program.
  packages+=(qt6-qpa-plugins)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
