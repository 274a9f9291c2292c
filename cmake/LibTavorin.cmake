# The core library: every folder of the layout except the GUI and TEDS ones.

set(TAVORIN_LIBRARY_FOLDERS
  calc calc/orientation calc/pdr
  data data/config data/command
  dll
  io io/headers io/logger io/network)

set(tavorin_sources "")
foreach(folder IN LISTS TAVORIN_LIBRARY_FOLDERS)
  file(GLOB folder_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  list(APPEND tavorin_sources ${folder_sources})
endforeach()

# Later additions compile on their own, so that the batches of the other
# sources keep their members.
set_source_files_properties(${CMAKE_SOURCE_DIR}/data/SampleQueue.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

add_library(tavorin SHARED ${tavorin_sources} ${TAVORIN_VERSION_FILE})
add_dependencies(tavorin tavorin_version)
target_include_directories(tavorin PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tavorin
  PUBLIC Boost::boost Boost::program_options Boost::iostreams Threads::Threads
  PRIVATE Boost::serialization Boost::thread Eigen3::Eigen Loki::Loki PkgConfig::MATIO PkgConfig::UDEV ZLIB::ZLIB BZip2::BZip2)
target_precompile_headers(tavorin PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/LibraryPch.h)
set_target_properties(tavorin PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
