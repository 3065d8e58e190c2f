# Warnings for our own targets only: each links kalvoro_warnings.
add_library(kalvoro_warnings INTERFACE)
target_compile_options(kalvoro_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
  $<$<CXX_COMPILER_ID:MSVC>:/W4>
  # GCC 12 at -O3 reports -Wrestrict inside libstdc++ for "literal" + std::string (GCC bug
  # 105651), a false positive fixed in GCC 13.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
  # The 65,536-entry linear-light table is made by the compiler; Clang's default step limit is
  # too low for it (GCC's is not).
  $<$<CXX_COMPILER_ID:Clang>:-fconstexpr-steps=100000000>)
