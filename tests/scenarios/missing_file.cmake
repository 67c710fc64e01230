# A scenario file that is not there is an error of its own, with status 2.
execute_process(COMMAND ${PADSIM} no-such-scenario.pads OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT err MATCHES "cannot open scenario 'no-such-scenario.pads'" OR NOT out STREQUAL "")
  message(FATAL_ERROR "status ${status}, output '${out}', errors '${err}'")
endif()
