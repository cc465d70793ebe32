# Installs the build tree BUILD into a temporary prefix under WORK, moves the installed tree to
# another folder (so that nothing is found through the paths it was installed to), checks that
# the programs name neither the source tree's data folder nor the build tree, and runs them from
# an empty folder with an empty data folder and home (tests/scripts/run_cli.cmake: exit status,
# no error line, no crash). The shipped level file and the fonts must come from inside the programs.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}/prefix"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status})\n${out}\n${err}")
endif()
file(RENAME "${WORK}/prefix" "${WORK}/moved")
set(root "${WORK}/moved")
foreach(f bin/corefall bin/corefall-sim share/applications/corefall.desktop
          share/icons/hicolor/scalable/apps/corefall.svg)
  if(NOT EXISTS "${root}/${f}")
    message(FATAL_ERROR "the install has no ${f}")
  endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE "${root}" "${root}/*")
message(STATUS "installed: ${installed}")

# Neither program may know a path into the trees it was built from for its data.
set(source_data "${SOURCE}/data")
foreach(special . + * ? ^ $ [ ] "(" ")" |)
  string(REPLACE "${special}" "\\${special}" source_data "${source_data}")
endforeach()
foreach(program corefall corefall-sim)
  file(STRINGS "${root}/bin/${program}" found REGEX "${source_data}|/usr/share/fonts")
  if(found)
    message(FATAL_ERROR "bin/${program} names a data path outside itself: ${found}")
  endif()
endforeach()

# The data folder and home are empty folders of their own: nothing of the player's is read.
set(ENV{HOME} "${WORK}/home")
set(ENV{XDG_DATA_HOME} "${WORK}/home")
function(run name program expected)
  cmake_parse_arguments(R "" "OUTPUT" "ARGS" ${ARGN})
  string(REPLACE ";" "|" args "${R_ARGS}")
  set(defs -DPROGRAM=${root}/bin/${program} -DEXPECTED=${expected} "-DARGS=${args}" -DWORK=${WORK}/${name})
  if(DEFINED R_OUTPUT)
    list(APPEND defs "-DOUTPUT=${R_OUTPUT}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${defs} -P ${CMAKE_CURRENT_LIST_DIR}/run_cli.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "installed ${program} ${R_ARGS}:\n${out}\n${err}")
  endif()
  message(STATUS "installed ${program} ${R_ARGS}: as expected")
endfunction()

# Level 2 played headless, then a window on SDL's dummy driver that draws text (the bundled
# fonts: a missing font is an error line) and saves a screenshot.
run(headless corefall 0 ARGS --headless --level 2 --frames 300)
run(no_such_level corefall 2 ARGS --headless --level 5000 --frames 10 OUTPUT "there is no level 5000 in levels.xml")
run(window corefall 0 ARGS --level 2 --frames 30 --software --windowed 270x480 --screenshot shot.png)
run(sim corefall-sim 0 ARGS --level 2 --games 2 --max-landings 200
    OUTPUT "^\\{\"level\":2,\"games\":2,\"wins\":[0-9]+,\"losses\":[0-9]+,")
run(sim_all corefall-sim 0 ARGS --level all --games 1 --max-landings 40 OUTPUT "\"level\":27,")
file(REMOVE_RECURSE "${WORK}")
