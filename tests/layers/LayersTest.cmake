cmake_minimum_required(VERSION 3.25)
# cmake -DRULES=<the build's rules> -DCHECK=<CheckLayers.cmake> -DWORK=<folder> -P LayersTest.cmake
# Each case is a tree of one header in <folder> including <header>, and whether the check must
# pass it.
set(cases
  "base|file/Path.h|refused"
  "base|pictures/Pictures.h|refused"
  "base|ui/Language.h|refused"
  "base|base/Message.h|passes"
  "file|base/Message.h|passes"
  "file|firmware/uOffsets.h|refused"
  "firmware|base/Sha256.h|passes"
  "patch|base/ShownName.h|passes"
  "texts|pictures/Pictures.h|refused"
  "pictures|base/Error.h|passes"
  "cli|base/ShownName.h|passes"
  "ui|base/Message.h|passes"
  "app|base/ThreadPlacementPosix.h|passes")
# The folders this build checks (a build without the window has no ui/ or app/).
string(REPLACE "|" ";" rules "${RULES}")
set(known)
foreach(rule IN LISTS rules)
  string(REGEX REPLACE "=.*" "" known_folder "${rule}")
  list(APPEND known "${known_folder}")
endforeach()
set(failures)
set(n 0)
set(skipped 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 folder)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  string(REGEX REPLACE "/[^/]*$" "" used "${header}")
  if(NOT folder IN_LIST known OR NOT used IN_LIST known)
    math(EXPR skipped "${skipped} + 1")
    continue()
  endif()
  math(EXPR n "${n} + 1")
  set(root ${WORK}/${n})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${folder}/Uses.h "#pragma once\n#include \"${header}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} "-DRULES=${RULES}" -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    set(got passes)
  elseif(out MATCHES "${folder}/Uses.h includes \"${header}\"")
    set(got refused)
  else()
    set(got "failed otherwise: ${out}")
  endif()
  if(NOT got STREQUAL expected)
    list(APPEND failures "${folder}/ including ${header}: expected ${expected}, got ${got}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "Layer check:\n  ${failures}")
endif()
message(STATUS "${n} passed, 0 failed, ${skipped} skipped")
