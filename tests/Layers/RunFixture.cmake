# Configures the fixture with one breach and checks the outcome: NONE must configure, any other
# breach must stop the configuration with EXPECTED in its message (compared with the message's
# line breaks undone).
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${BINARY_DIR} -DTARNWALL_LAYER_CHECK=${LAYER_CHECK}
            -DBREACH=${BREACH}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
if(BREACH STREQUAL "NONE")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the tree that keeps the floors did not configure:\n${output}")
    endif()
elseif(status EQUAL 0)
    message(FATAL_ERROR "the breach ${BREACH} configured without an error")
elseif(NOT flat MATCHES "${EXPECTED}")
    message(FATAL_ERROR "the breach ${BREACH} stopped, but not with \"${EXPECTED}\":\n${output}")
endif()
