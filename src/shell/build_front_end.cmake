cmake_policy(VERSION 3.25)
# Runs `npx vite build` in the front end's folder into VELMORA_WEB_OUT_DIR.
# Vite refuses to build a project that another Vite build is building at that moment (other
# build folders of the same checkout); such a refusal is waited out and tried again.
#   cmake -DNPX=… -DWEB_DIR=… -DOUT_DIR=… -P build_front_end.cmake
include(${CMAKE_CURRENT_LIST_DIR}/front_end_tools.cmake)
# The packages may have gone since the build folder was configured.
velmora_require_front_end_tools(${WEB_DIR})
set(attempt 1)
while(1)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env VELMORA_WEB_OUT_DIR=${OUT_DIR} ${NPX} --no-install vite build --logLevel warn
    WORKING_DIRECTORY ${WEB_DIR}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(result EQUAL 0)
    if(output)
      message("${output}")
    endif()
    return()
  endif()
  if(NOT output MATCHES "another Vite build process" OR attempt GREATER_EQUAL 30)
    message(FATAL_ERROR "The front end did not build:\n${output}")
  endif()
  math(EXPR attempt "${attempt} + 1")
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 2)
endwhile()
