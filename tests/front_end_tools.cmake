cmake_policy(VERSION 3.25)
# The check of the front end's npm packages: a configure of a checkout without web/node_modules
# stops at once and says to run scripts/install-deps; so does the check for a partial install;
# a complete one passes.
#   cmake -DSOURCE_DIR=… -DSCRATCH=… -P front_end_tools.cmake
set(check "${SOURCE_DIR}/src/shell/front_end_tools.cmake")
set(advice "Run `bash scripts/install-deps` first")
file(REMOVE_RECURSE "${SCRATCH}")

# A web folder holding package.json and, as installed, the named packages (their manifests only).
function(make_web_folder web)
  file(MAKE_DIRECTORY "${web}")
  file(COPY "${SOURCE_DIR}/web/package.json" DESTINATION "${web}")
  foreach(package IN LISTS ARGN)
    file(WRITE "${web}/node_modules/${package}/package.json" "{\"name\":\"${package}\"}")
  endforeach()
endfunction()

# installed packages, "," between | what the check must answer (nothing: it passes)
set(cases
  "none|lacks vite, @vitejs/plugin-react, react, react-dom, tus-js-client"
  "vite|lacks @vitejs/plugin-react, react, react-dom, tus-js-client"
  "vite,@vitejs/plugin-react|lacks react, react-dom, tus-js-client"
  "vite,@vitejs/plugin-react,react,react-dom,tus-js-client|")
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 installed)
  list(LENGTH parts fields)
  set(expected "")
  if(fields GREATER 1)
    list(GET parts 1 expected)
  endif()
  string(REPLACE "," ";" installed "${installed}")
  if(installed STREQUAL "none")
    set(installed "")
  endif()
  math(EXPR n "${n} + 1")
  set(web "${SCRATCH}/case${n}/web")
  make_web_folder("${web}" ${installed})
  execute_process(COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${web} -P ${check}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "")
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "installed: ${installed}: refused: ${err}")
    endif()
  else()
    string(REPLACE "\n" " " flat "${err}")
    string(REGEX REPLACE " +" " " flat "${flat}")
    if(code EQUAL 0 OR NOT flat MATCHES "${expected}" OR NOT err MATCHES "${advice}")
      message(FATAL_ERROR "installed: [${installed}]: exit ${code}, expected the words \"${expected}\": ${err}")
    endif()
  endif()
endforeach()

# The configure itself: a checkout's top file and the check, without node_modules.
set(copy "${SCRATCH}/checkout")
file(COPY "${SOURCE_DIR}/CMakeLists.txt" DESTINATION "${copy}")
file(COPY "${check}" DESTINATION "${copy}/src/shell")
make_web_folder("${copy}/web")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${copy}/build
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(code EQUAL 0 OR NOT err MATCHES "${advice}" OR NOT err MATCHES "lacks vite")
  message(FATAL_ERROR "configure without node_modules: exit ${code}: ${err}")
endif()
# The check is the only error: it comes before anything else of the checkout is needed.
string(REGEX MATCHALL "CMake Error" errors "${err}")
list(LENGTH errors error_count)
if(NOT error_count EQUAL 1)
  message(FATAL_ERROR "configure without node_modules stopped with more than the check: ${err}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "a configure without the front end's packages says to run scripts/install-deps")
