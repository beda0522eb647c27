# Helpers that keep the per-folder build files out of the way: every .cpp in a
# folder belongs to that folder's library (app/main.cpp is the program's entry).
set(ZLVR_LIBRARIES "")

function(zlvr_library name)
  set(sources "")
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC zlvr_deps)
  # The folder's files compile in batches, so that the headers they share are
  # parsed once per batch. A file that builds a single-header library's
  # implementation compiles alone: those define everything at file scope.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" implementation REGEX "#define [A-Z_]+_IMPLEMENTATION")
    if(implementation)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  set(ZLVR_LIBRARIES ${ZLVR_LIBRARIES} ${name} PARENT_SCOPE)
endfunction()

# The subsystems call each other in both directions (the app owns everything,
# section readers use the app's byte reader), so the libraries link as one group.
function(zlvr_link_group)
  add_library(zlvr_all INTERFACE)
  string(JOIN "," joined ${ZLVR_LIBRARIES})
  target_link_libraries(zlvr_all INTERFACE "$<LINK_GROUP:RESCAN,${joined}>" zlvr_deps)
  target_include_directories(zlvr_all INTERFACE "${CMAKE_SOURCE_DIR}")
endfunction()

function(zlvr_copy_assets)
  if(EXISTS "${CMAKE_SOURCE_DIR}/assets")
    add_custom_target(zlvr_assets ALL
      COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/assets" "${ZLVR_BIN_DIR}/assets"
      COMMENT "Copiando assets")
    add_dependencies(zelvora zlvr_assets)
  endif()
endfunction()
