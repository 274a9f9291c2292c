# The revision and the build date are fixed when the build is configured.

set(TAVORIN_REVISION "00000000")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${CMAKE_SOURCE_DIR}/.git")
  execute_process(
    COMMAND ${GIT_EXECUTABLE} rev-parse --short=8 HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE git_revision
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE git_result)
  if(git_result EQUAL 0 AND git_revision)
    set(TAVORIN_REVISION "${git_revision}")
  endif()
endif()
string(TIMESTAMP TAVORIN_BUILD_DATE "%d %b %Y %H:%M:%S")
string(TIMESTAMP TAVORIN_BUILD_YEAR "%Y")

configure_file(${CMAKE_SOURCE_DIR}/dll/VersionInfo.cpp.in
               ${CMAKE_BINARY_DIR}/generated/VersionInfo.cpp @ONLY)
