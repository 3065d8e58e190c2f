# Sourced by the Windows scripts: a static Qt for MinGW-w64, built once from Debian's own qt6-base
# and qt6-imageformats source packages (the same version as the host's Qt, whose tools the cross
# build needs) and cached outside the tree, keyed by that version.
#   qt_mingw_prefix    prints the cached prefix, empty when there is none or it lacks the WebP and
#                      TIFF plug-ins
#   qt_mingw_has_base  whether the prefix has qtbase (with or without those plug-ins)
#   qt_mingw_build     builds and caches it (10 min at JOBS=6 here, 19 on two cores), prints the
#                      prefix; a prefix that has qtbase but not the plug-ins only gets those
#                      (under a minute)
# KALVORO_CACHE overrides the cache folder (default ~/.cache/kalvoro).

QT_MINGW_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/[+~-].*//')
QT_MINGW_WORK=${KALVORO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kalvoro}/qt-${QT_MINGW_VERSION}-mingw
QT_MINGW_PREFIX=$QT_MINGW_WORK/qt-mingw
QT_MINGW_TOOLCHAIN=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/MinGW-w64.cmake

qt_mingw_prefix() {
  if qt_mingw_has_base && qt_mingw_has_formats; then
    echo "$QT_MINGW_PREFIX"
  fi
}

qt_mingw_has_base() {
  [ -f "$QT_MINGW_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" ] &&
    [ -f "$QT_MINGW_PREFIX/lib/libQt6Widgets.a" ]
}

qt_mingw_has_formats() {
  [ -f "$QT_MINGW_PREFIX/plugins/imageformats/libqwebp.a" ] &&
    [ -f "$QT_MINGW_PREFIX/plugins/imageformats/libqtiff.a" ]
}

# Debian's source package $1 of the host Qt's version, unpacked into $2. Through a private deb-src
# list of the archive the system uses.
qt_mingw_source() {
  local work=$QT_MINGW_WORK package=$1 dest=$2
  mkdir -p "$work/apt/lists/partial"
  local archive
  archive=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$archive" ] || archive=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list)
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $suite main" \
    > "$work/apt/src.list"
  local apt=(-o Dir::Etc::SourceList="$work/apt/src.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$work/apt/lists")
  apt-get "${apt[@]}" update -qq >&2
  local version
  version=$(dpkg-query -W -f='${Version}' "${3:-$package-dev}" 2>/dev/null || true)
  (cd "$work" && { { [ -n "$version" ] &&
                     apt-get "${apt[@]}" source --download-only "$package=$version"; } ||
                   apt-get "${apt[@]}" source --download-only "$package"; } >&2)
  rm -rf "$dest"
  (cd "$work" && dpkg-source -x "$(ls -t "${package}"_*.dsc | head -1)" "$dest" >&2)
}

# qtimageformats into the prefix: the TIFF and WebP plug-ins with their bundled libtiff and
# libwebp (TGA, WBMP and ICNS come along, they cannot be turned off).
qt_mingw_formats() {
  local jobs=${JOBS:-$(nproc)} work=$QT_MINGW_WORK prefix=$QT_MINGW_PREFIX
  local src=$work/src-formats build=$work/build-formats t
  t=$(date +%s)
  qt_mingw_source qt6-imageformats "$src" qt6-image-formats-plugins
  stamp formats-download+unpack "$t"
  t=$(date +%s)
  rm -rf "$build"
  "$prefix/bin/qt-cmake" -S "$src" -B "$build" -G Ninja \
    -DFEATURE_system_tiff=OFF -DFEATURE_system_webp=OFF -DFEATURE_jasper=OFF -DFEATURE_mng=OFF \
    > "$work/formats-configure.log" 2>&1 || { tail -50 "$work/formats-configure.log" >&2; exit 1; }
  cmake --build "$build" --parallel "$jobs" > "$work/formats-build.log" 2>&1 ||
    { tail -50 "$work/formats-build.log" >&2; exit 1; }
  cmake --install "$build" > "$work/formats-install.log" 2>&1
  stamp formats-configure+build "$t"
  rm -rf "$build" "$src"
}

qt_mingw_build() (
  set -euo pipefail
  local jobs=${JOBS:-$(nproc)} work=$QT_MINGW_WORK prefix=$QT_MINGW_PREFIX
  local src=$work/src build=$work/build t
  case "$QT_MINGW_VERSION" in
    6.*) ;;
    *) echo "qt6-base-dev is not installed (tools/install-deps)" >&2; exit 1 ;;
  esac
  mkdir -p "$work"
  stamp() { echo "qt-mingw $1 $(($(date +%s) - $2)) s" >&2; }

  # A prefix from before the plug-ins were part of it only needs them added.
  if qt_mingw_has_base; then
    qt_mingw_has_formats || qt_mingw_formats
    echo "$prefix"
    exit 0
  fi

  t=$(date +%s)
  qt_mingw_source qt6-base "$src"
  stamp download+unpack "$t"

  # The project's toolchain file, copied into the prefix: the installed qt.toolchain.cmake loads
  # it from there.
  mkdir -p "$prefix"
  cp "$QT_MINGW_TOOLCHAIN" "$prefix/mingw-w64-x86_64.cmake"

  # Core, Gui, Widgets and Test; the windows, offscreen and minimal platforms; GIF, ICO and
  # JPEG (PNG is built in). Debian's tarball lacks the Wintab headers (no tablet events); with
  # Direct2D off, DirectWrite 3 must go too or 6.4.2 does not link; Debian's cross patch would
  # turn on the Android deployment tool.
  t=$(date +%s)
  rm -rf "$build"
  mkdir -p "$build"
  (cd "$build" && "$src/configure" \
    -prefix "$prefix" -release -static -static-runtime \
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
    -nomake examples -nomake tests \
    -qt-libjpeg -qt-libpng -qt-zlib -qt-pcre -qt-harfbuzz -qt-freetype \
    -no-opengl -no-dbus -no-icu -no-openssl -no-pkg-config -no-zstd \
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent \
    -no-feature-printsupport -no-feature-tabletevent \
    -no-feature-direct2d -no-feature-directwrite3 -no-feature-androiddeployqt \
    -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    > "$work/configure.log" 2>&1) || { tail -50 "$work/configure.log" >&2; exit 1; }
  stamp configure "$t"
  t=$(date +%s)
  cmake --build "$build" --parallel "$jobs" > "$work/build.log" 2>&1 ||
    { tail -50 "$work/build.log" >&2; exit 1; }
  stamp build "$t"
  cmake --install "$build" > "$work/install.log" 2>&1
  qt_mingw_formats
  # The build folder and the sources take some 2.7 GB; the prefix is all that is used.
  rm -rf "$build" "$src"
  echo "$prefix"
)
