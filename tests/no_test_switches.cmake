# Fails when the program PROGRAM holds the name of a test switch (as `strings` would show it).
foreach(name VELMORA_AUTOMATION VELMORA_TEST_DIALOG_ANSWERS VELMORA_TEST_TLS_CERT)
  file(STRINGS "${PROGRAM}" found REGEX "${name}")
  if(found)
    message(FATAL_ERROR "${PROGRAM} holds the test switch ${name}")
  endif()
endforeach()
message(STATUS "${PROGRAM} holds no test switch")
