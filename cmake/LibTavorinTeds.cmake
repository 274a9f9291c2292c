# The TEDS library: data sheets of sensors on a channel's 1-Wire bus, read
# through the core library's connections.

file(GLOB tavorin_teds_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/teds/*.cpp")
if(tavorin_teds_sources)
  add_library(tavorin_teds SHARED ${tavorin_teds_sources})
  target_link_libraries(tavorin_teds PUBLIC tavorin)
  set_target_properties(tavorin_teds PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
