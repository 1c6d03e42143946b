# tirra_add_library(NAME [DEPS target...] [EXCLUDE file...])
#   One static library per folder under src/: every .cpp in the folder is part of it, so
#   adding a file needs no edit here. Headers are included as "folder/File.h". A folder
#   whose files sit at two levels (src/shell) builds the upper files, named in EXCLUDE,
#   into a library of their own.
function(tirra_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${excluded})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)  # a folder whose first file is still to come
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tirra_use_pch(${name})
endfunction()

# tirra_add_module(NAME LIBS target...)
#   A module the app opens with dlopen when it is first used (platform/Modules.h): every
#   .cpp in the folder, only its entry visible, every symbol resolved at link time (it leans
#   on nothing of the program that opens it).
function(tirra_add_module name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} MODULE ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${TIRRA_MODULE_DIR})
endfunction()

# Precompiled standard and JSON headers: nlohmann-json is the one heavy header used everywhere.
# A folder that compiles with flags of its own names its own header's target in TIRRA_PCH
# (the tests: theirs adds GoogleTest's); a header is valid only with the flags it was made with.
function(tirra_use_pch target)
  set(pch tirra_pch)
  if(TIRRA_PCH)
    set(pch ${TIRRA_PCH})
  endif()
  if(TARGET ${pch})
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
endfunction()

# tirra_add_test(NAME [LIBS target...] [EACH_APART] [GROUPED suite...] [BATCHED suite...])
#   One GoogleTest executable per subsystem: every .cpp in the folder. Its tests run a few
#   cases of one suite to a process, one ctest test each (cmake/ChunkedTests.cmake), but for
#   the suites named in GROUPED, whose tests are named <Group>_<Case>: each group runs as one
#   ctest test, its cases in one process, one after the other (cmake/GroupedTests.cmake).
#   A suite named in BATCHED ("Seeds/FaultSimulation") runs as one ctest test of that name,
#   its every case in one process. EACH_APART: every case is a ctest test of its own (long
#   cases that should run side by side).
function(tirra_add_test name)
  cmake_parse_arguments(ARG "EACH_APART" "" "LIBS;GROUPED;BATCHED" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(TARGET test_openers AND ("top" IN_LIST ARG_LIBS OR "tirra_host" IN_LIST ARG_LIBS))
    target_link_libraries(test_${name} PRIVATE test_openers)
  endif()
  tirra_use_pch(test_${name})
  set(environment "ALSOFT_DRIVERS=null;TIRRA_RESOURCES=${CMAKE_SOURCE_DIR}/src/resources")
  set(filter "")
  set(apart ${ARG_GROUPED} ${ARG_BATCHED})
  if(apart)
    list(JOIN apart ".*:" grouped)
    set(filter "-${grouped}.*")
  endif()
  foreach(suite ${ARG_BATCHED})
    add_test(NAME ${suite} COMMAND test_${name} --gtest_filter=${suite}.*)
    set_tests_properties(${suite} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1800)
  endforeach()
  if(ARG_EACH_APART)
    gtest_discover_tests(test_${name}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${filter}"
      PROPERTIES ENVIRONMENT "${environment}"
                 TIMEOUT 120)
  else()
    set(listing "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_chunks.cmake")
    add_custom_command(TARGET test_${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D "PROGRAM=$<TARGET_FILE:test_${name}>" -D CHUNK=8 -D "OUTPUT=${listing}"
              -D "ENVIRONMENT=${environment}" -D "EXCLUDE=${apart}" -P ${CMAKE_SOURCE_DIR}/cmake/ChunkedTests.cmake
      VERBATIM)
    set(reader "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_chunks_include.cmake")
    file(WRITE ${reader} "if(EXISTS \"${listing}\")\n  include(\"${listing}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${reader})
  endif()
  foreach(suite ${ARG_GROUPED})
    # Listed after each build, as the other tests are.
    set(listing "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_${suite}_groups.cmake")
    add_custom_command(TARGET test_${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D "PROGRAM=$<TARGET_FILE:test_${name}>" -D "SUITE=${suite}" -D "OUTPUT=${listing}"
              -D "ENVIRONMENT=${environment}" -P ${CMAKE_SOURCE_DIR}/cmake/GroupedTests.cmake
      VERBATIM)
    # Read by ctest only once written: a build of other programs alone (the sanitized
    # explorer's) leaves no listing, and its ctest runs without these tests.
    set(reader "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_${suite}_include.cmake")
    file(WRITE ${reader} "if(EXISTS \"${listing}\")\n  include(\"${listing}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${reader})
  endforeach()
endfunction()

# The target whose precompiled header the others reuse.
add_library(tirra_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(tirra_pch PUBLIC nlohmann_json::nlohmann_json)
target_precompile_headers(tirra_pch PUBLIC
  <nlohmann/json.hpp> <string> <vector> <map> <memory> <functional> <optional>
  <chrono> <mutex> <filesystem>)
