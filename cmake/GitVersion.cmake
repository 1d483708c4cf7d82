# getaway_git_version(<out> <source dir> <base version>): the version of a build from that
# tree. On a tag "1.2.0", after one "1.2.0+3.g1a2b3c4" (commits since the tag, then the
# commit); without a tag "0.1.0+git57.g1a2b3c4" (commits in the history, then the commit);
# ".dirty" with uncommitted changes; the base version outside a git checkout. The count
# comes first so two builds sort as their history does, whatever their hashes. Usable from
# a script (cmake -P) too.
function(getaway_git_version out source_dir base)
  set(version "${base}")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --long --always --dirty=.dirty
                    WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE describe
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      set(describe "")
    endif()
    if(describe MATCHES "^v?([0-9][0-9A-Za-z.~+]*)-([0-9]+)-g([0-9a-f]+)(\\.dirty)?$")
      if(CMAKE_MATCH_2 STREQUAL "0")
        set(version "${CMAKE_MATCH_1}${CMAKE_MATCH_4}")
      else()
        set(version "${CMAKE_MATCH_1}+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
      endif()
    elseif(describe MATCHES "^([0-9a-f]+)(\\.dirty)?$")
      set(hash "${CMAKE_MATCH_1}")
      set(dirty "${CMAKE_MATCH_2}")
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                      WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE count
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      set(version "${base}+git${count}.g${hash}${dirty}")
    endif()
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# getaway_commit_date(<out> <source dir> <format>): the date of the checked-out commit as
# `git log --format` gives it (%cD: RFC 2822), or SOURCE_DATE_EPOCH's date, or "".
function(getaway_commit_date out source_dir format)
  set(date "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=${format}
                    WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE date
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  set(${out} "${date}" PARENT_SCOPE)
endfunction()
