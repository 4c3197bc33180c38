#!/usr/bin/env bash
# Builds Orvalo for 64-bit Windows with MinGW-w64 and packs dist/Orvalo-win64.zip and the installer
# dist/Orvalo-Setup.exe.
#   bash tools/windows.sh          the zip and the installer
#   bash tools/windows.sh --test   the same, then the proof under Wine (tools/windows-test.sh)
# Every library comes from Debian's source packages, except Qt Charts, whose Debian tarball is not
# served: its release tarball from the Qt archive, given by path in ORVALO_QTCHARTS_TARBALL or
# downloaded, and checked against the checksum below. The finished toolchain is cached in
# ~/.cache/orvalo-mingw/<key>, so only the first run builds it.
set -euo pipefail
{ # read whole before running, so that editing the script never changes a run in progress
cd "$(dirname "$0")/.."
repo="$PWD"
want_test=0
[ "${1:-}" = "--test" ] && want_test=1

# --- machine packages -------------------------------------------------------------------------
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
          dpkg-dev autoconf automake libtool pkg-config cmake ninja-build make zip tcl curl xz-utils nsis
          python3 locales qt6-base-dev qt6-base-dev-tools qt6-translations-l10n unicode-data fonts-noto-cjk)
[ "$want_test" = 1 ] && packages+=(wine64 wine xvfb poppler-utils unzip openbox xdotool imagemagick)
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  # Sources of the same suite, for apt-get source.
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    > /etc/apt/sources.list.d/orvalo-deb-src.sources
  refresh=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ] || [ "${refresh:-0}" = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  [ "${#missing[@]}" -gt 0 ] && apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- the toolchain cache ----------------------------------------------------------------------
# The key names every version built; a new version builds a new toolchain beside the old one.
versions="qt6-base=6.4.2+dfsg-10 qtcharts=6.4.2 sqlcipher=3.4.1-2 openssl=3.0 libsodium=1.0.18 libzip=1.7.3
libxlsxwriter=1.1.4 freexl=1.0.6 qpdf=11.3.0 libjpeg-turbo=2.1.5 googletest=1.12.1 recipe=1"
key="$(printf '%s' "$versions" | sha256sum | cut -c1-12)"
cache="${ORVALO_MINGW_CACHE:-$HOME/.cache/orvalo-mingw}"
root="$cache/$key"
src="$cache/src"
qt="$root/qt"
deps="$root/deps"
work="$root/build"
jobs="${JOBS:-$(nproc)}"
mkdir -p "$src" "$qt" "$deps" "$work"
triple=x86_64-w64-mingw32
export PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig:/usr/$triple/lib/pkgconfig"
unset PKG_CONFIG_PATH

log() { printf '\n== %s  %s\n' "$(date +%T)" "$*"; }
# A stage's recipe, when it changed within the same versions: a cached stage built by an older
# recipe is built again, the others stay (an empty mark is the first recipe's).
recipe() {
  case "$1" in
    xlsxwriter | freexl) echo "unicode-paths-1" ;;
    *) echo "1" ;;
  esac
}
# WINDOWS_STAGES limits a run to the named toolchain stages (for working on the recipe).
done_stage() {
  { [ -f "$root/.done-$1" ] && [ "$(cat "$root/.done-$1")" = "$(recipe "$1")" -o ! -s "$root/.done-$1" -a "$(recipe "$1")" = 1 ]; } \
    || { [ -n "${WINDOWS_STAGES:-}" ] && [[ " $WINDOWS_STAGES " != *" $1 "* ]]; }
}
# The time each stage of this run took, printed at its end.
stage_times=()
stage_started=$(date +%s)
begin() { stage_started=$(date +%s); log "$@"; }
mark() {
  recipe "$1" > "$root/.done-$1"
  stage_times+=("$1 $(( $(date +%s) - stage_started )) s")
}
print_stage_times() {
  log "stage times of this run"
  printf '  %s\n' "${stage_times[@]}" "total $(( $(date +%s) - run_started )) s"
}
run_started=$(date +%s)

# --- Qt Charts' source: found before anything is built, so a run that cannot have it stops at once
qtcharts_name=qtcharts-everywhere-src-6.4.2.tar.xz
qtcharts_sha256=7a93cef9290e1c534c8449bfb3058a741a175c604b3f5254ed3cbafad57567ae
qtcharts_url="https://download.qt.io/archive/qt/6.4/6.4.2/submodules/$qtcharts_name"
sha256_is() { [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]; }
# Prints the path of a checked tarball; downloads it into $src when no copy is at hand.
find_qtcharts() {
  local given="${ORVALO_QTCHARTS_TARBALL:-}" place
  if [ -n "$given" ]; then
    [ -f "$given" ] || { echo "ORVALO_QTCHARTS_TARBALL names no file: $given" >&2; return 1; }
    sha256_is "$given" "$qtcharts_sha256" || {
      echo "ORVALO_QTCHARTS_TARBALL is not Qt Charts 6.4.2's release tarball (SHA-256 differs): $given" >&2
      return 1
    }
    printf '%s\n' "$given"
    return 0
  fi
  for place in "$src/$qtcharts_name" "$repo/../shared/vendor/$qtcharts_name"; do
    if [ -f "$place" ] && sha256_is "$place" "$qtcharts_sha256"; then
      printf '%s\n' "$place"
      return 0
    fi
  done
  echo "downloading $qtcharts_url" >&2
  if curl -fsSL --retry 2 --connect-timeout 20 -o "$src/$qtcharts_name.part" "$qtcharts_url" \
     && sha256_is "$src/$qtcharts_name.part" "$qtcharts_sha256"; then
    mv "$src/$qtcharts_name.part" "$src/$qtcharts_name"
    printf '%s\n' "$src/$qtcharts_name"
    return 0
  fi
  rm -f "$src/$qtcharts_name.part"
  cat >&2 <<MESSAGE
Qt Charts 6.4.2's source could not be had: the download failed or did not match its checksum.
Copy $qtcharts_name onto this machine (from
$qtcharts_url
on a machine with the network; its SHA-256 must be $qtcharts_sha256)
and run again with
  ORVALO_QTCHARTS_TARBALL=/path/to/$qtcharts_name bash tools/windows.sh
MESSAGE
  return 1
}
if ! done_stage qtcharts; then
  qtcharts_tarball="$(find_qtcharts)" || exit 1
  echo "Qt Charts from $qtcharts_tarball (SHA-256 $qtcharts_sha256)"
fi

# Unpacks a Debian source package (with its patches) into $src once; prints its folder.
unpack() {
  local pkg="$1" dir
  dir="$(find "$src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)"
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -q "$pkg" >&2)
    dir="$(find "$src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)"
  fi
  printf '%s\n' "$dir"
}

cat > "$root/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER   $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER  $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple $qt $deps)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
cmake_win=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release
           -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_PREFIX_PATH="$deps")
autoconf_win=(--host=$triple --build="$(gcc -dumpmachine)" --prefix="$deps" --disable-shared --enable-static
              CC=$triple-gcc-posix CXX=$triple-g++-posix)

# --- Qt: the modules Orvalo links, nothing else -----------------------------------------------
if ! done_stage qtbase; then
  begin "Qt base (the longest step)"
  dir="$(unpack qt6-base)"
  rm -rf "$work/qtbase" && mkdir -p "$work/qtbase"
  (cd "$work/qtbase" && "$dir/configure" -xplatform win32-g++ -qt-host-path /usr \
      -prefix "$qt" -release -shared -nomake examples -nomake tests \
      -no-opengl -no-dbus -no-openssl -schannel -no-icu -no-feature-tabletevent \
      -no-feature-androiddeployqt -no-feature-sql -no-feature-xml \
      -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-harfbuzz -qt-freetype \
      -no-sql-sqlite -no-sql-odbc -no-sql-psql -no-sql-mysql \
      -- -DCMAKE_TOOLCHAIN_FILE="$root/toolchain.cmake" \
         -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  cmake --build "$work/qtbase" --parallel "$jobs"
  cmake --install "$work/qtbase"
  rm -rf "$work/qtbase"
  mark qtbase
fi

# --- the libraries, static, each from its Debian source -------------------------------------------
if ! done_stage openssl; then
  begin "OpenSSL's libcrypto (SQLCipher's cipher, as on Debian)"
  dir="$(unpack openssl)"
  rm -rf "$work/openssl" && cp -a "$dir" "$work/openssl"
  (cd "$work/openssl" && ./Configure mingw64 --cross-compile-prefix=$triple- --prefix="$deps" --libdir=lib \
      no-shared no-tests no-engine no-dso no-module >/dev/null \
   && make -j"$jobs" build_libs >/dev/null && make install_dev >/dev/null)
  rm -rf "$work/openssl"
  mark openssl
fi

if ! done_stage sqlcipher; then
  begin "SQLCipher"
  dir="$(unpack sqlcipher)"
  rm -rf "$work/sqlcipher" && mkdir -p "$work/sqlcipher"
  # The flags Debian builds it with, so that books behave the same on both systems. The target's
  # .exe tells configure to build for Windows; the tools it runs while building are the host's.
  (cd "$work/sqlcipher" && "$dir/configure" "${autoconf_win[@]}" --enable-threadsafe --enable-tempstore \
      --disable-tcl --disable-readline --with-crypto-lib=openssl \
      CFLAGS="-O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 \
-DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 \
-DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_HAS_CODEC" \
      CPPFLAGS="-I$deps/include" LDFLAGS="-L$deps/lib" LIBS="-lcrypto -lws2_32 -lgdi32 -lcrypt32 -luser32 -ladvapi32" \
      BUILD_CC=gcc config_TARGET_EXEEXT=.exe >/dev/null \
   && make -j"$jobs" BEXE= libsqlcipher.la sqlcipher.pc >/dev/null && make BEXE= lib_install >/dev/null \
   && mkdir -p "$deps/include/sqlcipher" "$deps/lib/pkgconfig" \
   && cp sqlite3.h "$dir/src/sqlite3ext.h" "$deps/include/sqlcipher/" && cp sqlcipher.pc "$deps/lib/pkgconfig/")
  rm -rf "$work/sqlcipher"
  mark sqlcipher
fi

if ! done_stage sodium; then
  begin "libsodium"
  dir="$(unpack libsodium)"
  rm -rf "$work/sodium" && cp -a "$dir" "$work/sodium"
  (cd "$work/sodium" && ./autogen.sh -s >/dev/null 2>&1 && ./configure "${autoconf_win[@]}" >/dev/null \
   && make -j"$jobs" >/dev/null && make install >/dev/null)
  rm -rf "$work/sodium"
  mark sodium
fi

# A CMake library: source folder, then its options.
cmake_library() {
  local name="$1" dir="$2"
  shift 2
  rm -rf "$work/$name"
  cmake -S "$dir" -B "$work/$name" "${cmake_win[@]}" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$work/$name" --parallel "$jobs" >/dev/null
  cmake --install "$work/$name" >/dev/null
  rm -rf "$work/$name"
}

if ! done_stage libzip; then
  begin "libzip"
  cmake_library libzip "$(unpack libzip)" -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  mark libzip
fi

if ! done_stage xlsxwriter; then
  begin "libxlsxwriter, with its Unicode file names"
  rm -rf "$work/xlsxwriter-src" && cp -a "$(unpack libxlsxwriter)" "$work/xlsxwriter-src"
  patch -s -d "$work/xlsxwriter-src" -p1 < "$repo/tools/windows/libxlsxwriter-unicode-paths.patch"
  cmake_library xlsxwriter "$work/xlsxwriter-src" -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
  rm -rf "$work/xlsxwriter-src"
  mark xlsxwriter
fi

if ! done_stage jpeg; then
  begin "libjpeg-turbo (for qpdf)"
  cmake_library jpeg "$(unpack libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
  mark jpeg
fi

if ! done_stage qpdf; then
  begin "qpdf"
  # qpdf names Windows' Advapi32 as spelled on Windows; MinGW's library is lower case.
  mkdir -p "$deps/lib" && ln -sf /usr/$triple/lib/libadvapi32.a "$deps/lib/libAdvapi32.a"
  # The library alone: its command-line tools want the MinGW runtime DLLs copied beside them.
  rm -rf "$work/qpdf"
  cmake -S "$(unpack qpdf)" -B "$work/qpdf" "${cmake_win[@]}" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DBUILD_DOC=OFF -DUSE_IMPLICIT_CRYPTO=OFF -DREQUIRE_CRYPTO_NATIVE=ON -DINSTALL_EXAMPLES=OFF \
    -DCMAKE_REQUIRED_LINK_OPTIONS="-L$deps/lib" >/dev/null
  cmake --build "$work/qpdf" --parallel "$jobs" --target libqpdf/libqpdf.a >/dev/null
  cmake --install "$work/qpdf" --component dev >/dev/null
  cmake --install "$work/qpdf" --component lib >/dev/null
  rm -rf "$work/qpdf"
  mark qpdf
fi

if ! done_stage iconv; then
  begin "iconv over the Windows code pages (for FreeXL)"
  mkdir -p "$deps/include" "$deps/lib"
  cp "$repo/tools/windows/iconv.h" "$repo/tools/windows/localcharset.h" "$deps/include/"
  $triple-gcc-posix -O2 -c "$repo/tools/windows/iconv.c" -o "$work/iconv.o"
  rm -f "$deps/lib/libiconv.a" && $triple-ar rcs "$deps/lib/libiconv.a" "$work/iconv.o" && rm "$work/iconv.o"
  mark iconv
fi

if ! done_stage freexl; then
  begin "FreeXL, with its Unicode file names"
  dir="$(unpack freexl)"
  rm -rf "$work/freexl" && cp -a "$dir" "$work/freexl"
  patch -s -d "$work/freexl" -p1 < "$repo/tools/windows/freexl-unicode-paths.patch"
  (cd "$work/freexl" && autoreconf -fi >/dev/null 2>&1 && ./configure "${autoconf_win[@]}" \
      CPPFLAGS="-I$deps/include" LDFLAGS="-L$deps/lib" LIBS="-liconv" >/dev/null \
   && make -j"$jobs" >/dev/null && make install >/dev/null)
  # Its .pc leaves out the iconv it was linked against.
  if grep -q '^Libs.private:' "$deps/lib/pkgconfig/freexl.pc"; then
    sed -i 's/^Libs.private:.*/& -liconv/' "$deps/lib/pkgconfig/freexl.pc"
  else
    echo 'Libs.private: -liconv' >> "$deps/lib/pkgconfig/freexl.pc"
  fi
  rm -rf "$work/freexl"
  mark freexl
fi

if ! done_stage gtest; then
  begin "GoogleTest"
  cmake_library gtest "$(unpack googletest)" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  mark gtest
fi

if ! done_stage qtcharts; then
  begin "Qt Charts"
  rm -rf "$work/qtcharts" && mkdir -p "$work/qtcharts"
  tar -xJf "$qtcharts_tarball" -C "$work/qtcharts"
  cmake -S "$work/qtcharts/qtcharts-everywhere-src-6.4.2" -B "$work/qtcharts/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$qt" \
    -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$work/qtcharts/build" --parallel "$jobs" >/dev/null
  cmake --install "$work/qtcharts/build" >/dev/null
  rm -rf "$work/qtcharts"
  mark qtcharts
fi

[ -n "${WINDOWS_STAGES:-}" ] && exit 0

# --- Orvalo ---------------------------------------------------------------------------------------
# pkg-config answers with what a static library brings along.
printf '#!/bin/sh\nexec pkg-config --static "$@"\n' > "$root/pkg-config-static"
chmod +x "$root/pkg-config-static"
build="$repo/build-win64"
orvalo_started=$(date +%s)
log "Orvalo for Windows"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DORVALO_TESTS=$([ "$want_test" = 1 ] && echo ON || echo OFF) \
  -DPKG_CONFIG_EXECUTABLE="$root/pkg-config-static" -DCMAKE_PREFIX_PATH="$deps" \
  -DCMAKE_CXX_FLAGS="-I$deps/include -DSODIUM_STATIC" \
  $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
cmake --build "$build" --parallel "$jobs"

# --- the program folder and its zip ---------------------------------------------------------------
runtime_dirs=("$qt/bin" "$deps/bin" /usr/lib/gcc/$triple/12-posix /usr/$triple/lib)
# Copies the DLLs a Windows program or DLL names, and theirs, that are not the system's own.
copy_dlls() {
  local file="$1" into="$2" dll dir
  for dll in $($triple-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -f "$into/$dll" ] && continue
    for dir in "${runtime_dirs[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$into/" && copy_dlls "$into/$dll" "$into"
        break
      fi
    done
  done
}

package="$work/package"
folder="$package/Orvalo"
rm -rf "$package" && mkdir -p "$folder/Backup"
cmake --install "$build" --prefix "$folder" >/dev/null
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll \
              networkinformation/qnetworklistmanager.dll imageformats/qico.dll imageformats/qjpeg.dll; do
  if [ -f "$qt/plugins/$plugin" ]; then
    mkdir -p "$folder/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$folder/$plugin"
  fi
done
for program in "$folder"/*.exe "$folder"/*/*.dll; do
  copy_dlls "$program" "$folder"
done
mkdir -p "$folder/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm /usr/share/qt6/translations/qt_zh_CN.qm "$folder/translations/"
# Qt looks for its plugins and translations beside the programs, not where it was built.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' > "$folder/qt.conf"
$triple-strip --strip-unneeded "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll
mkdir -p "$repo/dist"
rm -f "$repo/dist/Orvalo-win64.zip"
(cd "$package" && zip -qr -9 "$repo/dist/Orvalo-win64.zip" Orvalo)
log "dist/Orvalo-win64.zip: $(du -h "$repo/dist/Orvalo-win64.zip" | cut -f1)"

# --- the installer ----------------------------------------------------------------------------------
# The uninstaller deletes exactly the files installed, then the folders they leave empty; Backup\
# stays out of the list (it is the user's, as Data\ is).
files="$work/uninstall-files.nsh"
(cd "$folder" && find . -type f | LC_ALL=C sort | sed 's#^\./##; s#/#\\#g' | while IFS= read -r f; do
   printf '  Delete "$INSTDIR\\%s"\n' "$f"; done
 cd "$folder" && find . -mindepth 1 -type d ! -path ./Backup | LC_ALL=C sort -r | sed 's#^\./##; s#/#\\#g' \
   | while IFS= read -r d; do printf '  RMDir "$INSTDIR\\%s"\n' "$d"; done) > "$files"
rm -f "$repo/dist/Orvalo-Setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DSOURCE="$folder" -DFILES="$files" -DOUTFILE="$repo/dist/Orvalo-Setup.exe" \
  "$repo/tools/windows/Orvalo.nsi"
log "dist/Orvalo-Setup.exe: $(du -h "$repo/dist/Orvalo-Setup.exe" | cut -f1)"
stage_started=$orvalo_started
stage_times+=("Orvalo, the zip and the installer $(( $(date +%s) - orvalo_started )) s")
print_stage_times

[ "$want_test" = 1 ] || exit 0
exec bash "$repo/tools/windows-test.sh" "$build" "$folder" "$root"
}
exit
