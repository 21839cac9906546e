# The program PROGRAM without a display: one start-up failure line, exit code 101.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY DISPLAY=:no-such-display "${PROGRAM}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT code EQUAL 101)
  message(FATAL_ERROR "exit ${code}, not 101; stderr: ${err}")
endif()
if(NOT err STREQUAL "Failed to setup app: cannot open the display :no-such-display\n")
  message(FATAL_ERROR "unexpected stderr: [${err}]")
endif()
