# libheif as the imported target PkgConfig::LIBHEIF: the system's on Linux; for Windows the
# static libheif, libde265 and dav1d that tools/windows-heif.sh cross-builds into
# KALVORO_HEIF_PREFIX, found through that prefix's .pc files only (the host's would bring
# /usr/include into the cross build).
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
if(WIN32)
  set(KALVORO_HEIF_PREFIX "" CACHE PATH
      "libheif, libde265 and dav1d built for MinGW-w64 (tools/windows-heif.sh)")
  if(NOT EXISTS "${KALVORO_HEIF_PREFIX}/lib/pkgconfig/libheif.pc")
    message(FATAL_ERROR "No libheif for MinGW-w64 in KALVORO_HEIF_PREFIX "
      "('${KALVORO_HEIF_PREFIX}'): tools/windows-heif.sh builds one (heif_mingw_build), and "
      "tools/test-windows and tools/package-windows pass it.")
  endif()
  set(ENV{PKG_CONFIG_LIBDIR} "${KALVORO_HEIF_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  # The libraries' folder is searched like the compiler's own.
  list(APPEND CMAKE_FIND_ROOT_PATH "${KALVORO_HEIF_PREFIX}")
  # A static libheif needs its decoders on the link line after it.
  pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET GLOBAL libheif libde265 dav1d)
  # The static build's define is only in the .pc's Cflags.private, which CMake does not read;
  # without it libheif 1.23's headers declare every function dllimport on MinGW too.
  set_property(TARGET PkgConfig::LIBHEIF APPEND PROPERTY
               INTERFACE_COMPILE_DEFINITIONS LIBHEIF_STATIC_BUILD)
else()
  pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET GLOBAL libheif)
endif()
