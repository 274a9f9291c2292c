# The GUI's static library: everything in wx/, shared by the program and by
# the GUI tests. The core library never links the toolkit.

# xrc: the layouts; qa: the crash report; net: the single-instance hand-over;
# webview: the map page.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview xrc qa net html adv xml core base)

# The toolkit's flags as one target, so that only what links it sees them.
if(NOT TARGET tavorin_wx_toolkit)
  add_library(tavorin_wx_toolkit INTERFACE)
  target_include_directories(tavorin_wx_toolkit SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(tavorin_wx_toolkit INTERFACE ${wxWidgets_DEFINITIONS})
  separate_arguments(tavorin_wx_cxx_flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
  target_compile_options(tavorin_wx_toolkit INTERFACE ${tavorin_wx_cxx_flags})
  target_link_libraries(tavorin_wx_toolkit INTERFACE ${wxWidgets_LIBRARIES})
endif()

# Every window family's folder and the shared controls; wx/main/ is the
# program's entry alone.
file(GLOB_RECURSE tavorin_wx_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/wx/*.cpp")
list(FILTER tavorin_wx_sources EXCLUDE REGEX "/wx/main/")
# The export, replay and fill-loss windows' own sources compile on their own, so that the batches
# of the other sources keep their members.
set_source_files_properties(${CMAKE_SOURCE_DIR}/wx/files/ConvertDialogQueue.cpp
  ${CMAKE_SOURCE_DIR}/wx/files/DataFileDialogKit.cpp ${CMAKE_SOURCE_DIR}/wx/files/DialogInfoBar.cpp
  ${CMAKE_SOURCE_DIR}/wx/files/ReplayDialog.cpp ${CMAKE_SOURCE_DIR}/wx/files/LogAnalyzerThread.cpp
  ${CMAKE_SOURCE_DIR}/wx/files/FillLossDialog.cpp ${CMAKE_SOURCE_DIR}/wx/files/FillLossPopup.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
add_library(tavorin_wx STATIC ${tavorin_wx_sources})
target_include_directories(tavorin_wx PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tavorin_wx PUBLIC tavorin tavorin_wx_toolkit)
target_precompile_headers(tavorin_wx PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/WxPch.h)
# The GUI library keeps AddressSanitizer but not the undefined-behaviour
# checks: in code made of the toolkit's classes and calls they cost a third of
# its compile time, while the bytes from devices and files are read by the
# core libraries, which keep both.
if(TAVORIN_SANITIZE)
  target_compile_options(tavorin_wx PRIVATE -fno-sanitize=undefined)
endif()

# The update check's request (the toolkit's web request is not built on Debian).
find_package(CURL REQUIRED)
target_link_libraries(tavorin_wx PRIVATE CURL::libcurl)
# The about dialog's page toolbar (Debian's wx-config leaves this library out).
find_library(TAVORIN_WX_AUI_LIBRARY NAMES wx_gtk3u_aui-3.2 REQUIRED)
target_link_libraries(tavorin_wx PUBLIC ${TAVORIN_WX_AUI_LIBRARY})
# The maker's web site: home page, downloads page and update address.
set(TAVORIN_WEBSITE "https://www.tavorin.example" CACHE STRING "The maker's web site (scheme and host)")
set_property(SOURCE "${CMAKE_SOURCE_DIR}/wx/app/AboutDialog.cpp" APPEND PROPERTY
             COMPILE_DEFINITIONS "TAVORIN_WEBSITE=\"${TAVORIN_WEBSITE}\"")
# The plot's pixels shared with the display and the axes' text stamps: only
# those files see cairo's header, so the other sources keep their flags.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED cairo)
set_property(SOURCE "${CMAKE_SOURCE_DIR}/wx/controls/PlotPixels.cpp"
             "${CMAKE_SOURCE_DIR}/wx/controls/PlotTextStamps.cpp" APPEND PROPERTY
             INCLUDE_DIRECTORIES ${CAIRO_INCLUDE_DIRS})
target_link_libraries(tavorin_wx PRIVATE ${CAIRO_LINK_LIBRARIES})
# The window rules reach the toolkit's own windows (GTK): a map the window
# manager reports after the program hid the window; the tests ask the display (X11).
pkg_check_modules(GTK3 REQUIRED gtk+-3.0 x11)
set_property(SOURCE "${CMAKE_SOURCE_DIR}/wx/app/WindowRules.cpp" APPEND PROPERTY INCLUDE_DIRECTORIES ${GTK3_INCLUDE_DIRS})
target_link_libraries(tavorin_wx PUBLIC ${GTK3_LINK_LIBRARIES})
# The 3-D view: the toolkit's GL canvas, the system GL library, and the GL
# toolkit library whose Roman stroke-font table the view draws from.
find_package(OpenGL REQUIRED)
find_library(TAVORIN_WX_GL_LIBRARY NAMES wx_gtk3u_gl-3.2 REQUIRED)
find_library(TAVORIN_GLUT_LIBRARY NAMES glut REQUIRED)
target_link_libraries(tavorin_wx PUBLIC ${TAVORIN_WX_GL_LIBRARY} OpenGL::GL ${TAVORIN_GLUT_LIBRARY})
# TEDS queries of data-acquisition channels.
target_link_libraries(tavorin_wx PUBLIC tavorin_teds)
# The serial hot-plug monitor hears udev itself.
target_link_libraries(tavorin_wx PRIVATE PkgConfig::UDEV)
