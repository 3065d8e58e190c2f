# GoogleTest, and the one shape of a test program.
if(CMAKE_CROSSCOMPILING)
  # No GoogleTest built for the target: build it from the host's sources.
  set(KALVORO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources for cross builds")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KALVORO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # The tests are listed when ctest runs them (through the emulator), not while building.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# kalvoro_gtest(TARGET SOURCES file... [LIBRARIES lib...] [OWN_MAIN] [DISCOVER option...])
# A GoogleTest program over the engine and the test helpers, its suites registered with ctest.
# OWN_MAIN: the program has its own main instead of GoogleTest's.
function(kalvoro_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN" "" "SOURCES;LIBRARIES;DISCOVER")
  add_executable(${target} ${arg_SOURCES})
  set(main GTest::gtest_main)
  if(arg_OWN_MAIN)
    set(main)
  endif()
  target_link_libraries(${target} PRIVATE kalvoro_core kalvoro_testsupport ${arg_LIBRARIES}
                                          GTest::gtest ${main} kalvoro_warnings)
  # Under wine on a busy machine, listing a program's tests can take longer than the 5 s
  # default; the run then fails before any test starts.
  if(CMAKE_CROSSCOMPILING AND NOT "DISCOVERY_TIMEOUT" IN_LIST arg_DISCOVER)
    list(APPEND arg_DISCOVER DISCOVERY_TIMEOUT 60)
  endif()
  gtest_discover_tests(${target} ${arg_DISCOVER})
endfunction()
