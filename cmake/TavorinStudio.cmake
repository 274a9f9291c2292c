# The GUI program and its resource archive "tavorin.xrs" (a zip of
# resources/), both at the top of the build tree, where the program finds
# the archive next to itself.

file(GLOB tavorin_resource_files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${CMAKE_SOURCE_DIR}/resources"
     "${CMAKE_SOURCE_DIR}/resources/*")
list(SORT tavorin_resource_files)
list(TRANSFORM tavorin_resource_files PREPEND "${CMAKE_SOURCE_DIR}/resources/" OUTPUT_VARIABLE tavorin_resource_paths)

# The map page ("leaflet/" in the archive): our page and script, with
# Debian's map library, its images and its licence beside them.
set(tavorin_leaflet_dir "/usr/share/javascript/leaflet")
set(tavorin_leaflet_copyright "/usr/share/doc/libjs-leaflet/copyright")
if(NOT EXISTS "${tavorin_leaflet_dir}/leaflet.js" OR NOT EXISTS "${tavorin_leaflet_copyright}")
  message(FATAL_ERROR "The map library is missing: install the Debian package libjs-leaflet (scripts/install-deps.sh)")
endif()
file(GLOB tavorin_page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/leaflet/*")
file(GLOB tavorin_leaflet_images "${tavorin_leaflet_dir}/images/*.png")
set(tavorin_resource_stage "${CMAKE_BINARY_DIR}/resource-stage")
set(tavorin_archive_inputs ${tavorin_resource_paths} ${tavorin_page_files} "${tavorin_leaflet_dir}/leaflet.js"
    "${tavorin_leaflet_dir}/leaflet.css" ${tavorin_leaflet_images} "${tavorin_leaflet_copyright}")

set(tavorin_resource_archive "${CMAKE_BINARY_DIR}/tavorin.xrs")
add_custom_command(OUTPUT "${tavorin_resource_archive}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${tavorin_resource_stage}" "${tavorin_resource_archive}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${tavorin_resource_stage}/leaflet/images"
  COMMAND ${CMAKE_COMMAND} -E copy ${tavorin_resource_paths} "${tavorin_resource_stage}"
  COMMAND ${CMAKE_COMMAND} -E copy ${tavorin_page_files} "${tavorin_leaflet_dir}/leaflet.js"
          "${tavorin_leaflet_dir}/leaflet.css" "${tavorin_resource_stage}/leaflet"
  COMMAND ${CMAKE_COMMAND} -E copy ${tavorin_leaflet_images} "${tavorin_resource_stage}/leaflet/images"
  COMMAND ${CMAKE_COMMAND} -E copy "${tavorin_leaflet_copyright}" "${tavorin_resource_stage}/leaflet/LICENSE-leaflet.txt"
  COMMAND ${CMAKE_COMMAND} -E chdir "${tavorin_resource_stage}"
          ${CMAKE_COMMAND} -E tar cf "${tavorin_resource_archive}" --format=zip ${tavorin_resource_files} leaflet
  DEPENDS ${tavorin_archive_inputs}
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
