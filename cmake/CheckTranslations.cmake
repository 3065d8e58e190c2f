# Fails when a translation is unfinished or obsolete: lupdate brings a copy of each .ts up to
# date with the sources (a new text comes in unfinished, a removed one as vanished), and
# lrelease counts what is unfinished.
# -DLUPDATE=... -DLRELEASE=... -DSOURCE_DIR=... -DWORK_DIR=...
set(status 0)
foreach(lang ru en)
  set(copy ${WORK_DIR}/kalvoro_${lang}.ts)
  configure_file(${SOURCE_DIR}/translations/kalvoro_${lang}.ts ${copy} COPYONLY)
  execute_process(COMMAND ${LUPDATE} -silent -I ${SOURCE_DIR} -locations none
      base file firmware texts patch pictures ui app -ts ${copy} -target-language ${lang}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "lupdate failed on kalvoro_${lang}.ts")
  endif()
  file(READ ${copy} text)
  string(REGEX MATCHALL "type=\"(obsolete|vanished)\"" obsolete "${text}")
  list(LENGTH obsolete obsoleteCount)
  execute_process(COMMAND ${LRELEASE} ${copy} -qm ${WORK_DIR}/kalvoro_${lang}.qm
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  string(REGEX MATCH "([0-9]+) unfinished" unfinished "${out}")
  message(STATUS "kalvoro_${lang}.ts: ${out}obsolete: ${obsoleteCount}")
  if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1 EQUAL 0 OR NOT obsoleteCount EQUAL 0 OR out MATCHES "Ignored")
    message(SEND_ERROR "translations/kalvoro_${lang}.ts: ${CMAKE_MATCH_1} unfinished, "
      "${obsoleteCount} obsolete (run lupdate and translate)")
  endif()
endforeach()
