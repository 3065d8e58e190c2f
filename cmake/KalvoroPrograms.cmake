# What a program needs besides its sources.

# A program that reads pictures. On Windows the static Qt links only the plug-ins it is told of:
# WebP and TIFF come from qtimageformats (tools/windows-qt.sh builds them into the prefix).
function(kalvoro_reads_pictures target)
  if(WIN32 AND KALVORO_WITH_QT AND TARGET Qt6::QWebpPlugin AND TARGET Qt6::QTiffPlugin)
    qt_import_plugins(${target} INCLUDE Qt6::QWebpPlugin Qt6::QTiffPlugin)
  endif()
endfunction()

# A program of the user's: on Windows it carries the icon.
function(kalvoro_program target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/kalvoro.rc)
  endif()
  kalvoro_reads_pictures(${target})
endfunction()
