# Cross-building for 64-bit Windows with MinGW-w64 (the posix-thread compilers, which have
# std::thread). Tests and other built programs run under wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake
# With a Qt built for MinGW, use its qt.toolchain.cmake and chain-load this file
# (-DQT_CHAINLOAD_TOOLCHAIN_FILE=...); tools/package-windows does so.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KALVORO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KALVORO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KALVORO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KALVORO_MINGW_PREFIX}-windres)
set(CMAKE_AR ${KALVORO_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KALVORO_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")
# KALVORO_MINGW_ROOTS: more prefixes of libraries built for MinGW-w64 (tools/windows-heif.sh).
set(CMAKE_FIND_ROOT_PATH /usr/${KALVORO_MINGW_PREFIX} ${KALVORO_MINGW_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW runtime DLL beside the programs: they must start on a bare Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and gtest_discover_tests run the programs through wine (WINEPREFIX from the caller).
find_program(KALVORO_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(KALVORO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KALVORO_WINE})
endif()
