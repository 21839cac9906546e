# Fails when the program PROGRAM holds the name of a test switch (as `strings` would show it),
# a symbol of the automation that lets WebDriver drive it (as `nm` shows them, the WebKit
# functions it would call included), or the WebKit signal and property names of that automation.
#   cmake -DPROGRAM=… -DNM=… -P no_test_switches.cmake
foreach(name VELMORA_AUTOMATION VELMORA_TEST_DIALOG_ANSWERS VELMORA_TEST_TLS_CERT automation-started
             is-controlled-by-automation)
  file(STRINGS "${PROGRAM}" found REGEX "${name}")
  if(found)
    message(FATAL_ERROR "${PROGRAM} holds ${name}, which only the end-to-end tests' build may hold")
  endif()
endforeach()

execute_process(COMMAND "${NM}" -C "${PROGRAM}" RESULT_VARIABLE result OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} could not list the symbols of ${PROGRAM}: ${errors}")
endif()
# A program without a symbol table would pass the check below unseen.
if(NOT symbols MATCHES "velmora::")
  message(FATAL_ERROR "${NM} lists none of the program's own symbols in ${PROGRAM}")
endif()
string(REPLACE ";" "," symbols "${symbols}")
string(REPLACE "\n" ";" lines "${symbols}")
set(automation_lines "")
foreach(line IN LISTS lines)
  string(TOLOWER "${line}" lower)
  if(lower MATCHES "automation")
    string(APPEND automation_lines "\n  ${line}")
  endif()
endforeach()
if(automation_lines)
  message(FATAL_ERROR "${PROGRAM} holds automation symbols:${automation_lines}")
endif()
message(STATUS "${PROGRAM} holds no test switch")
