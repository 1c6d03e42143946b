# Included by the scripts that write ctest files from a GoogleTest program's own list:
# `lines` is what PROGRAM lists (of the cases FILTER matches, every case without it), a line
# each. The environment, "A=1;B=2", is written as it came: ctest reads it as the list of
# variables it is.
set(filter "")
if(FILTER)
  set(filter "--gtest_filter=${FILTER}")
endif()
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests ${filter}
                OUTPUT_VARIABLE listed RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} did not list its tests (${result}):\n${listed}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(environment "${ENVIRONMENT}")
