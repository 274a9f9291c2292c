# The revision and the build date are taken when the library is built, not
# when the build is configured: every build runs this file as a script
# (cmake -P), which rewrites generated/VersionInfo.cpp only when the
# revision or the version numbers differ from the ones it already holds.
# An unchanged tree thus recompiles and relinks nothing, and the build date
# is the date of the first build of a revision.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode. Inputs: SOURCE_DIR, TEMPLATE, OUTPUT, GIT_EXECUTABLE and
  # PROJECT_VERSION_MAJOR/MINOR/PATCH/TWEAK.
  set(TAVORIN_REVISION "00000000")
  if(GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
    execute_process(
      COMMAND ${GIT_EXECUTABLE} rev-parse --short=8 HEAD
      WORKING_DIRECTORY ${SOURCE_DIR}
      OUTPUT_VARIABLE git_revision
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET
      RESULT_VARIABLE git_result)
    if(git_result EQUAL 0 AND git_revision)
      set(TAVORIN_REVISION "${git_revision}")
    endif()
  endif()

  # The first line of the generated file names what it was made from.
  set(TAVORIN_VERSION_IDENTITY
      "// ${TAVORIN_REVISION} ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
  if(EXISTS "${OUTPUT}")
    file(STRINGS "${OUTPUT}" existing_identity LIMIT_COUNT 1)
    if(existing_identity STREQUAL TAVORIN_VERSION_IDENTITY)
      return()
    endif()
  endif()

  string(TIMESTAMP TAVORIN_BUILD_DATE "%d %b %Y %H:%M:%S")
  string(TIMESTAMP TAVORIN_BUILD_YEAR "%Y")
  configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
  return()
endif()

find_package(Git QUIET)
set(TAVORIN_VERSION_FILE ${CMAKE_BINARY_DIR}/generated/VersionInfo.cpp)
set(tavorin_version_command
    ${CMAKE_COMMAND}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DTEMPLATE=${CMAKE_SOURCE_DIR}/dll/VersionInfo.cpp.in
    -DOUTPUT=${TAVORIN_VERSION_FILE}
    -DGIT_EXECUTABLE=${GIT_EXECUTABLE}
    -DPROJECT_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    -DPROJECT_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    -DPROJECT_VERSION_PATCH=${PROJECT_VERSION_PATCH}
    -DPROJECT_VERSION_TWEAK=${PROJECT_VERSION_TWEAK}
    -P ${CMAKE_CURRENT_LIST_FILE})

# Once now, so that a configured tree holds the file before its first build.
execute_process(COMMAND ${tavorin_version_command})

# Runs on every build; the library depends on it (cmake/LibTavorin.cmake).
add_custom_target(tavorin_version
  COMMAND ${tavorin_version_command}
  BYPRODUCTS ${TAVORIN_VERSION_FILE}
  DEPENDS ${CMAKE_SOURCE_DIR}/dll/VersionInfo.cpp.in
  COMMENT "Checking the source revision"
  VERBATIM)
