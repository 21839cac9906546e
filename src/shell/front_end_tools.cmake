cmake_policy(VERSION 3.25)
# Whether the front end's npm packages are installed: Vite and its React plugin, which build it,
# and the packages it bundles. Without them the build would stop only when the front end is
# built, with npm's own words; this says what to run instead.
#   include(front_end_tools.cmake) then velmora_require_front_end_tools(<web folder>)
#   cmake -DWEB_DIR=… -P front_end_tools.cmake
function(velmora_require_front_end_tools web_dir)
  set(packages vite @vitejs/plugin-react)
  file(READ "${web_dir}/package.json" manifest)
  string(JSON count ERROR_VARIABLE no_dependencies LENGTH "${manifest}" dependencies)
  if(NOT no_dependencies AND count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON name MEMBER "${manifest}" dependencies ${i})
      list(APPEND packages ${name})
    endforeach()
  endif()
  set(missing "")
  foreach(package IN LISTS packages)
    if(NOT EXISTS "${web_dir}/node_modules/${package}/package.json")
      list(APPEND missing ${package})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing_text)
    message(FATAL_ERROR "The front end's npm packages are not installed: ${web_dir}/node_modules lacks "
                        "${missing_text}.\nRun `bash scripts/install-deps` first, then build again.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velmora_require_front_end_tools("${WEB_DIR}")
endif()
