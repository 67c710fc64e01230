# Runs one scenario from its own folder (so that errors name it as
# NAME.pads) and compares what padsim printed, output and errors together,
# with the expected timeline.
get_filename_component(folder ${SCENARIO} DIRECTORY)
get_filename_component(file ${SCENARIO} NAME)
execute_process(COMMAND ${PADSIM} ${file} WORKING_DIRECTORY ${folder}
                OUTPUT_FILE ${ACTUAL} ERROR_FILE ${ACTUAL} RESULT_VARIABLE status)
if(NOT EXISTS ${EXPECTED})
  message(FATAL_ERROR "no expected timeline ${EXPECTED}; the run's is in ${ACTUAL}")
endif()
file(READ ${EXPECTED} expected)
file(READ ${ACTUAL} actual)
if(NOT actual STREQUAL expected)
  execute_process(COMMAND diff -u ${EXPECTED} ${ACTUAL})
  message(FATAL_ERROR "the timeline of ${file} differs from the expected one")
endif()
# A scenario that expects padsim to fail names the status in its first line:
# "# status N".
file(STRINGS ${SCENARIO} first LIMIT_COUNT 1)
set(want 0)
if(first MATCHES "^# status ([0-9]+)")
  set(want ${CMAKE_MATCH_1})
endif()
if(NOT status EQUAL want)
  message(FATAL_ERROR "padsim exited with ${status}, not ${want}")
endif()
