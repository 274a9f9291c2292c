# Runs cmake/Version.cmake as every build does, against a scratch repository:
# the generated file names the commit checked out, follows a new commit, and
# is left untouched while the revision stays (so nothing recompiles).
# Inputs: SCRIPT, TEMPLATE, WORK, GIT_EXECUTABLE.

set(repository ${WORK}/repository)
set(output ${WORK}/VersionInfo.cpp)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${repository})

function(run_git)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} -c user.name=test -c user.email=test@example.invalid -c commit.gpgsign=false ${ARGN}
    WORKING_DIRECTORY ${repository}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "git ${ARGN} failed: ${err}")
  endif()
  set(git_output "${out}" PARENT_SCOPE)
endfunction()

function(commit text)
  file(WRITE ${repository}/file "${text}")
  run_git(add file)
  run_git(commit -q -m "${text}")
  run_git(rev-parse --short=8 HEAD)
  set(revision "${git_output}" PARENT_SCOPE)
endfunction()

function(build)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${repository} -DTEMPLATE=${TEMPLATE} -DOUTPUT=${output}
            -DGIT_EXECUTABLE=${GIT_EXECUTABLE} -DPROJECT_VERSION_MAJOR=3 -DPROJECT_VERSION_MINOR=8
            -DPROJECT_VERSION_PATCH=1 -DPROJECT_VERSION_TWEAK=4 -P ${SCRIPT}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the version script failed")
  endif()
  file(READ ${output} generated)
  set(generated "${generated}" PARENT_SCOPE)
endfunction()

# Fails unless `text` holds `part` (`expected` TRUE) or does not (FALSE).
function(expect text part expected message)
  string(FIND "${text}" "${part}" at)
  if(at GREATER -1)
    set(found TRUE)
  else()
    set(found FALSE)
  endif()
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

run_git(init -q)
commit(first)
build()
expect("${generated}" "kRevision = \"${revision}\"" TRUE "the first build does not name ${revision}")

# Marked, so that a rewrite shows.
file(APPEND ${output} "// untouched\n")
build()
expect("${generated}" "// untouched" TRUE "an unchanged revision rewrote the file")

commit(second)
build()
expect("${generated}" "kRevision = \"${revision}\"" TRUE "a build after a new commit does not name ${revision}")
expect("${generated}" "// untouched" FALSE "a new revision did not rewrite the file")
