# The engine is built as layers, one folder and one static library each. A layer names the
# layers it uses; it links them and may include their headers and those of the layers below
# them, nothing else. kalvoro_check_layers() turns any other include into a build error.

# kalvoro_layer(<name> USES <layer>... SOURCES <file>...) in folder <name>: target kalvoro_<name>.
function(kalvoro_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "" "USES;SOURCES")
  add_library(kalvoro_${name} STATIC ${L_SOURCES})
  target_include_directories(kalvoro_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_features(kalvoro_${name} PUBLIC cxx_std_20)
  target_link_libraries(kalvoro_${name} PRIVATE kalvoro_warnings)
  foreach(used IN LISTS L_USES)
    target_link_libraries(kalvoro_${name} PUBLIC kalvoro_${used})
  endforeach()
  kalvoro_layer_folder(${name} ${name} ${L_USES})
endfunction()

# kalvoro_layer_folder(<folder> <folder> <layer>...): records which folders the sources of
# <folder> may include: itself, the layers named and every layer those may use (so a layer
# added at the bottom, such as base/, reaches everything above without being named again).
function(kalvoro_layer_folder folder)
  set(allowed)
  foreach(used IN LISTS ARGN)
    get_property(below GLOBAL PROPERTY KALVORO_LAYER_ALLOWED_${used})
    list(APPEND allowed ${used} ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY KALVORO_LAYER_ALLOWED_${folder} "${allowed}")
  set_property(GLOBAL APPEND PROPERTY KALVORO_LAYER_FOLDERS "${folder}")
endfunction()

# A target built with everything else that fails when a folder includes from one it may not.
function(kalvoro_check_layers)
  get_property(folders GLOBAL PROPERTY KALVORO_LAYER_FOLDERS)
  set(rules)
  foreach(folder IN LISTS folders)
    get_property(allowed GLOBAL PROPERTY KALVORO_LAYER_ALLOWED_${folder})
    string(REPLACE ";" "," allowed "${allowed}")
    list(APPEND rules "${folder}=${allowed}")
  endforeach()
  string(REPLACE ";" "|" rules "${rules}")
  # The tests run the check on trees of their own with these rules.
  set_property(GLOBAL PROPERTY KALVORO_LAYER_RULES "${rules}")
  add_custom_target(kalvoro_layers ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DRULES=${rules}"
 -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that no layer includes a higher one"
    VERBATIM)
endfunction()
