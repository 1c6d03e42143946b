# Writes OUTPUT, a ctest file with one test a group of the suite SUITE of the GoogleTest
# program PROGRAM: its tests are named <Group>_<Case> (a case's name has no "_"), and each
# group's cases run in one process; a test named without "_" is a group of its own. A
# group's time limit is its cases' (two minutes each).
#   cmake -D PROGRAM=... -D SUITE=... -D OUTPUT=... -D ENVIRONMENT="A=1;B=2" -P GroupedTests.cmake
set(FILTER "${SUITE}.*")
include(${CMAKE_CURRENT_LIST_DIR}/ListedTests.cmake)
set(groups "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([A-Za-z0-9_]+)_([A-Za-z0-9]+)$")
    list(APPEND groups "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([A-Za-z0-9]+)$")
    list(APPEND groups "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(counted "${groups}")
list(REMOVE_DUPLICATES groups)
set(content "")
foreach(group IN LISTS groups)
  set(cases "${counted}")
  list(FILTER cases INCLUDE REGEX "^${group}$")
  list(LENGTH cases count)
  math(EXPR limit "120 * ${count}")
  string(APPEND content
    "add_test([=[${SUITE}.${group}]=] \"${PROGRAM}\" [=[--gtest_filter=${SUITE}.${group}_*:${SUITE}.${group}]=])\n"
    "set_tests_properties([=[${SUITE}.${group}]=] PROPERTIES ENVIRONMENT \"${environment}\" TIMEOUT ${limit})\n")
endforeach()
file(WRITE "${OUTPUT}" "${content}")
