# Runs PROGRAM with ARGS (a list) and fails unless it exits with EXPECTED; a bad flag must also
# give exactly one line on stderr.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: exit status ${status}, expected ${EXPECTED}\n${out}\n${err}")
endif()
if(EXPECTED STREQUAL "2")
  string(STRIP "${err}" line)
  string(FIND "${line}" "\n" newline)
  if(line STREQUAL "" OR NOT newline EQUAL -1)
    message(FATAL_ERROR "expected one line of error, got:\n${err}")
  endif()
endif()
