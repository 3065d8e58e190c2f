# What Explorer's Properties -> Details and Windows' loader read from a built program: its
# resources as windres lists them (-O rc), checked for the version, the names, the licence and
# the manifest's settings.
#   cmake -DWINDRES=... -DEXE=... -DNAME=... -DVERSION=x.y.z -P CheckResources.cmake
execute_process(COMMAND ${WINDRES} -O rc -i ${EXE} OUTPUT_VARIABLE rc RESULT_VARIABLE code
                ERROR_VARIABLE error)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${WINDRES} -O rc -i ${EXE} failed: ${error}")
endif()
string(REPLACE "." ", " commas "${VERSION}")
set(expected
  "1 VERSIONINFO"
  " FILEVERSION ${commas}, 0"
  " PRODUCTVERSION ${commas}, 0"
  "VALUE \"FileVersion\", \"${VERSION}\""
  "VALUE \"ProductVersion\", \"${VERSION}\""
  "VALUE \"ProductName\", \"Kalvoro\""
  "VALUE \"OriginalFilename\", \"${NAME}.exe\""
  "VALUE \"InternalName\", \"${NAME}\""
  "VALUE \"FileDescription\", \"Kalvoro"
  "GPL-3.0-or-later"
  "VALUE \"Translation\", 0x409, 1200"
  "1 24 /* RT_MANIFEST */"
  "name=\"\"org.kalvoro.Kalvoro.${NAME}\"\""
  "version=\"\"${VERSION}.0\"\""
  "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>"
  ">PerMonitorV2</dpiAwareness>"
  ">true</longPathAware>"
  "level=\"\"asInvoker\"\""
  "\"IDI_ICON1\" 14 /* RT_GROUP_ICON */")
set(missing "")
foreach(part IN LISTS expected)
  string(FIND "${rc}" "${part}" at)
  if(at EQUAL -1)
    string(APPEND missing "\n  ${part}")
  endif()
endforeach()
# One manifest only: a second one (from a toolchain or Qt) would make the loader pick either.
string(REGEX MATCHALL "/\\* RT_MANIFEST \\*/" manifests "${rc}")
list(LENGTH manifests count)
if(NOT count EQUAL 1)
  string(APPEND missing "\n  exactly one RT_MANIFEST (found ${count})")
endif()
if(missing)
  message(FATAL_ERROR "${EXE} lacks in its resources:${missing}\n--- windres -O rc ---\n${rc}")
endif()
message(STATUS "${NAME}.exe: version ${VERSION}, details and manifest present")
