# Sourced by the Windows scripts: libheif with libde265 (HEIC) and dav1d (AVIF), static for
# MinGW-w64, built once from Debian's own source packages and cached outside the tree, keyed by
# their versions.
#   heif_mingw_prefix  prints the cached prefix, empty when there is none
#   heif_mingw_build   builds and caches it (some 5 min on two cores), prints the prefix
# The versions are pinned: Debian 13's (trixie and its security updates), whose fixes the
# Debian 12 builds lack (docs/DEVELOPERS.md, "Windows"); apt fetches them with that release
# named, whatever the host runs.
# KALVORO_CACHE overrides the cache folder (default ~/.cache/kalvoro).

HEIF_MINGW_SUITE=trixie
HEIF_MINGW_LIBHEIF=1.23.7-2~deb13u1
HEIF_MINGW_LIBDE265=1.1.3-0+deb13u1
HEIF_MINGW_DAV1D=1.5.1-1
HEIF_MINGW_WORK=${KALVORO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kalvoro}/heif-$HEIF_MINGW_LIBHEIF-de265-$HEIF_MINGW_LIBDE265-dav1d-$HEIF_MINGW_DAV1D-mingw
HEIF_MINGW_PREFIX=$HEIF_MINGW_WORK/prefix
HEIF_MINGW_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

heif_mingw_prefix() {
  if [ -f "$HEIF_MINGW_PREFIX/lib/pkgconfig/libheif.pc" ] &&
     [ -f "$HEIF_MINGW_PREFIX/lib/libheif.a" ] && [ -f "$HEIF_MINGW_PREFIX/lib/libde265.a" ] &&
     [ -f "$HEIF_MINGW_PREFIX/lib/libdav1d.a" ]; then
    echo "$HEIF_MINGW_PREFIX"
  fi
}

# Debian's source packages at the pinned versions, as .dsc and tarballs in the work folder,
# through a private deb-src list of the archive the system uses, for the pinned release and its
# security archive (system sources untouched).
heif_mingw_download() {
  local work=$HEIF_MINGW_WORK archive security suite=$HEIF_MINGW_SUITE
  local key=/usr/share/keyrings/debian-archive-keyring.gpg
  mkdir -p "$work/apt/lists/partial"
  archive=$(awk '/^URIs:/ && !/security/{print $2; exit}' /etc/apt/sources.list.d/debian.sources \
            2>/dev/null || true)
  [ -n "$archive" ] || archive=$(awk '/^deb / && !/security/{print $2; exit}' /etc/apt/sources.list)
  security=$(awk '/^URIs:/ && /security/{print $2; exit}' /etc/apt/sources.list.d/debian.sources \
             2>/dev/null || true)
  [ -n "$security" ] || security=http://deb.debian.org/debian-security
  printf 'deb-src [signed-by=%s] %s %s main\n' \
    "$key" "$archive" "$suite" "$key" "$archive" "$suite-updates" "$key" "$security" "$suite-security" \
    > "$work/apt/src.list"
  local apt=(-o Dir::Etc::SourceList="$work/apt/src.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$work/apt/lists")
  apt-get "${apt[@]}" update -qq >&2
  (cd "$work" && apt-get "${apt[@]}" source --download-only -qq \
     "libde265=$HEIF_MINGW_LIBDE265" "dav1d=$HEIF_MINGW_DAV1D" "libheif=$HEIF_MINGW_LIBHEIF" >&2)
}

heif_mingw_build() (
  set -euo pipefail
  local jobs=${JOBS:-$(nproc)} work=$HEIF_MINGW_WORK prefix=$HEIF_MINGW_PREFIX
  local src=$work/src build=$work/build t total
  local toolchain=$HEIF_MINGW_TOOLS/../cmake/MinGW-w64.cmake
  stamp() { echo "heif-mingw $1 $(($(date +%s) - $2)) s" | tee -a "$work/timings.txt" >&2; }
  mkdir -p "$work"
  : > "$work/timings.txt"
  total=$(date +%s)

  t=$(date +%s)
  heif_mingw_download
  rm -rf "$src" "$build" "$prefix"
  mkdir -p "$src" "$build"
  # apt-get has checked the files against the archive's signed index; the keys that signed the
  # .dsc files themselves are not installed.
  local package version
  for package in libde265:$HEIF_MINGW_LIBDE265 dav1d:$HEIF_MINGW_DAV1D libheif:$HEIF_MINGW_LIBHEIF; do
    version=${package#*:} package=${package%%:*}
    (cd "$work" && dpkg-source --no-check -x "${package}_${version}.dsc" "$src/$package" >/dev/null)
  done
  patch -d "$src/libde265" -p1 -s < "$HEIF_MINGW_TOOLS/windows-heif/libde265-mingw-no-win32cond.patch"
  stamp download+unpack "$t"

  # The host's .pc files must not leak /usr/include into the cross build.
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
  # The static builds' defines are only in the .pc files' Cflags.private: without them the
  # headers declare every function dllexport (in the library) or dllimport (in libheif and the
  # programs, which then do not link).
  local static="-DLIBHEIF_STATIC_BUILD -DLIBDE265_STATIC_BUILD"
  local cmake_common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
                      -DKALVORO_MINGW_ROOTS="$prefix" -DBUILD_SHARED_LIBS=OFF
                      -DCMAKE_C_FLAGS="$static" -DCMAKE_CXX_FLAGS="$static")

  t=$(date +%s)
  cmake -S "$src/libde265" -B "$build/libde265" "${cmake_common[@]}" \
    -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF \
    > "$work/libde265.log" 2>&1 || { tail -40 "$work/libde265.log" >&2; exit 1; }
  { cmake --build "$build/libde265" --parallel "$jobs" && cmake --install "$build/libde265"; } \
    >> "$work/libde265.log" 2>&1 || { tail -40 "$work/libde265.log" >&2; exit 1; }
  stamp libde265 "$t"

  # dav1d is built with meson; its assembly needs nasm.
  t=$(date +%s)
  local cross=$work/mingw-w64.meson
  cat > "$cross" <<EOF
[binaries]
c = 'x86_64-w64-mingw32-gcc-posix'
cpp = 'x86_64-w64-mingw32-g++-posix'
ar = 'x86_64-w64-mingw32-gcc-ar-posix'
strip = 'x86_64-w64-mingw32-strip'
windres = 'x86_64-w64-mingw32-windres'
pkg-config = 'pkg-config'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
  meson setup "$build/dav1d" "$src/dav1d" --cross-file "$cross" --prefix "$prefix" \
    --libdir lib --buildtype release --default-library static \
    -Denable_tools=false -Denable_tests=false -Denable_examples=false \
    > "$work/dav1d.log" 2>&1 || { tail -40 "$work/dav1d.log" >&2; exit 1; }
  { ninja -C "$build/dav1d" -j "$jobs" && meson install -C "$build/dav1d"; } \
    >> "$work/dav1d.log" 2>&1 || { tail -40 "$work/dav1d.log" >&2; exit 1; }
  stamp dav1d "$t"

  # Decoders only: no encoder, no plug-in loading, no other codec, no tools.
  t=$(date +%s)
  cmake -S "$src/libheif" -B "$build/libheif" "${cmake_common[@]}" \
    -DENABLE_PLUGIN_LOADING=OFF -DWITH_EXAMPLES=OFF -DWITH_GDK_PIXBUF=OFF -DBUILD_TESTING=OFF \
    -DBUILD_DOCUMENTATION=OFF -DWITH_FUZZERS=OFF \
    -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF -DWITH_DAV1D=ON -DWITH_DAV1D_PLUGIN=OFF \
    -DWITH_X265=OFF -DWITH_KVAZAAR=OFF -DWITH_AOM_ENCODER=OFF -DWITH_AOM_DECODER=OFF \
    -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF -DWITH_JPEG_DECODER=OFF -DWITH_JPEG_ENCODER=OFF \
    -DWITH_OpenJPEG_DECODER=OFF -DWITH_OpenJPEG_ENCODER=OFF -DWITH_OPENJPH_ENCODER=OFF \
    -DWITH_FFMPEG_DECODER=OFF -DWITH_X264=OFF -DWITH_OpenH264_DECODER=OFF -DWITH_UVG266=OFF \
    -DWITH_VVDEC=OFF -DWITH_VVENC=OFF -DWITH_WEBCODECS=OFF -DWITH_UNCOMPRESSED_CODEC=OFF \
    -DWITH_LIBSHARPYUV=OFF -DWITH_HEADER_COMPRESSION=OFF \
    > "$work/libheif.log" 2>&1 || { tail -40 "$work/libheif.log" >&2; exit 1; }
  grep -q "^libde265 HEVC decoder *: + built-in" "$work/libheif.log" &&
    grep -q "^Dav1d AV1 decoder *: + built-in" "$work/libheif.log" ||
    { echo "heif-mingw: libheif did not find libde265 and dav1d ($work/libheif.log)" >&2; exit 1; }
  { cmake --build "$build/libheif" --parallel "$jobs" && cmake --install "$build/libheif"; } \
    >> "$work/libheif.log" 2>&1 || { tail -40 "$work/libheif.log" >&2; exit 1; }
  stamp libheif "$t"

  rm -rf "$build" "$src"
  stamp total "$total"
  [ -n "$(heif_mingw_prefix)" ] || { echo "heif-mingw: the prefix is incomplete" >&2; exit 1; }
  echo "$prefix"
)
