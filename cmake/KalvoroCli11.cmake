# CLI11, the command line's parser: the installed package, or in a cross build the host's
# headers.
find_package(CLI11 CONFIG QUIET)
if(NOT CLI11_FOUND AND CMAKE_CROSSCOMPILING)
  # Header-only: a cross build takes the host's headers, copied on their own so that the rest of
  # the host's include folder stays out of the cross compiler's way.
  find_path(KALVORO_CLI11_HOST_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            REQUIRED)
  file(COPY ${KALVORO_CLI11_HOST_INCLUDE}/CLI DESTINATION ${CMAKE_BINARY_DIR}/cli11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/cli11)
elseif(NOT CLI11_FOUND)
  find_package(CLI11 CONFIG REQUIRED)
endif()
