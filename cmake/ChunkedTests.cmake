# Writes OUTPUT, a ctest file for the GoogleTest program PROGRAM: the cases of each suite,
# in the order the program lists them, run CHUNK at a time in one process, one ctest test a
# chunk. A process's start (the libraries loaded and relocated, the fonts opened, the first
# touch of the memory a screen draws into) costs about a quarter of a second of processor
# time, as much as a short road test itself; paid once a chunk, the suite takes a fifth
# less processor time. A chunk is named after its suite, "<Suite>.<n>" when the suite has
# several. Cases of the suites in EXCLUDE (";" between them) are not written. A chunk's time
# limit is its cases' (two minutes each).
#   cmake -D PROGRAM=... -D CHUNK=8 -D OUTPUT=... -D ENVIRONMENT="A=1;B=2" -D EXCLUDE="S1;S2"
#         -P ChunkedTests.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/ListedTests.cmake)
set(content "")
set(suite "")
set(cases "")

# The chunks of the suite read so far.
function(write_suite)
  if(NOT suite OR suite IN_LIST EXCLUDE)
    return()
  endif()
  list(LENGTH cases count)
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR chunks "(${count} + ${CHUNK} - 1) / ${CHUNK}")
  set(text "${content}")
  set(index 0)
  while(index LESS count)
    math(EXPR chunk "${index} / ${CHUNK} + 1")
    math(EXPR last "${index} + ${CHUNK} - 1")
    if(last GREATER_EQUAL count)
      math(EXPR last "${count} - 1")
    endif()
    set(filter "")
    set(taken 0)
    foreach(at RANGE ${index} ${last})
      list(GET cases ${at} case)
      if(filter)
        string(APPEND filter ":")
      endif()
      string(APPEND filter "${suite}.${case}")
      math(EXPR taken "${taken} + 1")
    endforeach()
    set(name "${suite}")
    if(chunks GREATER 1)
      set(name "${suite}.${chunk}")
    endif()
    math(EXPR limit "120 * ${taken}")
    string(APPEND text
      "add_test([=[${name}]=] \"${PROGRAM}\" [=[--gtest_filter=${filter}]=])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT \"${environment}\" TIMEOUT ${limit})\n")
    math(EXPR index "${last} + 1")
  endwhile()
  set(content "${text}" PARENT_SCOPE)
endfunction()

foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.( *#.*)?$")
    write_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(cases "")
  elseif(line MATCHES "^  ([^ #]+)")
    list(APPEND cases "${CMAKE_MATCH_1}")
  endif()
endforeach()
write_suite()
file(WRITE "${OUTPUT}" "${content}")
