# The GUI program and its resource archive "tavorin.xrs" (a zip of
# resources/), both at the top of the build tree, where the program finds
# the archive next to itself.

file(GLOB tavorin_resource_files CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/resources"
     "${CMAKE_SOURCE_DIR}/resources/*")
list(SORT tavorin_resource_files)
list(TRANSFORM tavorin_resource_files PREPEND "${CMAKE_SOURCE_DIR}/resources/" OUTPUT_VARIABLE tavorin_resource_paths)
set(tavorin_resource_archive "${CMAKE_BINARY_DIR}/tavorin.xrs")
add_custom_command(OUTPUT "${tavorin_resource_archive}"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${tavorin_resource_archive}"
  COMMAND ${CMAKE_COMMAND} -E tar cf "${tavorin_resource_archive}" --format=zip ${tavorin_resource_files}
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/resources"
  DEPENDS ${tavorin_resource_paths}
  COMMENT "Packing the resource archive tavorin.xrs"
  VERBATIM)
add_custom_target(tavorin_resources ALL DEPENDS "${tavorin_resource_archive}")

add_executable(TavorinStudio wx/main/TavorinStudioMain.cpp)
target_link_libraries(TavorinStudio PRIVATE tavorin_wx)
set_target_properties(TavorinStudio PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
add_dependencies(TavorinStudio tavorin_resources)

# The 3-D view reads its device models as loose files beside the archive.
set(tavorin_model_outputs)
foreach(model ZentaloMini.obj Zentalo-V.obj)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/${model}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/resources/${model}" "${CMAKE_BINARY_DIR}/${model}"
    DEPENDS "${CMAKE_SOURCE_DIR}/resources/${model}"
    VERBATIM)
  list(APPEND tavorin_model_outputs "${CMAKE_BINARY_DIR}/${model}")
endforeach()
add_custom_target(tavorin_models ALL DEPENDS ${tavorin_model_outputs})
add_dependencies(TavorinStudio tavorin_models)
