# The build's version: the project version, refined by the git description where the tree is
# a git checkout ("1.2.0" on a tag, "1.2.0+3.g1a2b3c4" after it, "0.1.0+git57.g1a2b3c4" with
# no tag; ".dirty" with uncommitted changes; cmake/GitVersion.cmake). Debian's version rules
# hold for every form, and successive builds sort in the order of their history.
include(${CMAKE_CURRENT_LIST_DIR}/GitVersion.cmake)
getaway_git_version(GETAWAY_VERSION ${CMAKE_SOURCE_DIR} "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE _git_dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _git_rc)
endif()
if(GIT_FOUND AND _git_rc EQUAL 0)
  # A new commit or checkout configures again, so the version never goes stale.
  foreach(_f HEAD logs/HEAD)
    if(EXISTS "${_git_dir}/${_f}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_git_dir}/${_f}")
    endif()
  endforeach()
endif()
message(STATUS "Getaway version ${GETAWAY_VERSION}")
# A header rather than a compile definition: a new version rebuilds only what prints it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/getaway_version.h @ONLY)
