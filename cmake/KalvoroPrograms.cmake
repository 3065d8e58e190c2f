# What a program needs besides its sources.

# A program that reads pictures. On Windows the static Qt links only the plug-ins it is told of:
# WebP and TIFF come from qtimageformats (tools/windows-qt.sh builds them into the prefix).
function(kalvoro_reads_pictures target)
  if(WIN32 AND KALVORO_WITH_QT AND TARGET Qt6::QWebpPlugin AND TARGET Qt6::QTiffPlugin)
    qt_import_plugins(${target} INCLUDE Qt6::QWebpPlugin Qt6::QTiffPlugin)
  endif()
endfunction()

# A program of the user's: on Windows it carries the icon, a version resource (Properties ->
# Details) and a manifest, made from app/kalvoro.rc.in and app/kalvoro.manifest.in.
function(kalvoro_program target description)
  if(WIN32)
    set(KALVORO_RC_NAME ${target})
    set(KALVORO_RC_DESCRIPTION "${description}")
    set(KALVORO_RC_ICON ${PROJECT_SOURCE_DIR}/app/kalvoro.ico)
    set(KALVORO_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/app/kalvoro.manifest.in ${KALVORO_RC_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/app/kalvoro.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY
                 OBJECT_DEPENDS ${KALVORO_RC_MANIFEST} ${KALVORO_RC_ICON})
  endif()
  kalvoro_reads_pictures(${target})
endfunction()
