# Steps of the install test (cli_run, tests/scripts/run_cli.cmake): installs the build tree into a
# temporary prefix, moves the installed tree to another folder (so that nothing is found through
# the paths it was installed to), checks that the programs name neither the source tree's data
# folder nor a system font path, and runs them from the test's empty folder with an empty data
# folder and home. The shipped level file and the fonts must come from inside the programs.
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${work}/prefix"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
cli_check(status EQUAL 0 MESSAGE "cmake --install failed (${status})\n${out}\n${err}")
file(RENAME "${work}/prefix" "${work}/moved")
set(root "${work}/moved")
foreach(f bin/corefall bin/corefall-sim share/applications/corefall.desktop
          share/icons/hicolor/scalable/apps/corefall.svg)
  cli_check(EXISTS "${root}/${f}" MESSAGE "the install has no ${f}")
endforeach()

set(source_data "${SOURCE_DIR}/data")
foreach(special . + * ? ^ $ [ ] "(" ")" |)
  string(REPLACE "${special}" "\\${special}" source_data "${source_data}")
endforeach()
foreach(program corefall corefall-sim)
  file(STRINGS "${root}/bin/${program}" found REGEX "${source_data}|/usr/share/fonts")
  cli_check(NOT found MESSAGE "bin/${program} names a data path outside itself: ${found}")
endforeach()

file(MAKE_DIRECTORY "${work}/home")
set(ENV{HOME} "${work}/home")
set(ENV{XDG_DATA_HOME} "${work}/home")
file(GLOB before "${work}/run/*")
cli_check(NOT before MESSAGE "the run folder is not empty: ${before}")

# Level 2 played headless (it saves into the data folder), a level that is not in the bundled
# file, a window on SDL's dummy driver that draws text (a missing font is an error line) and saves
# a screenshot, and the simulator on one level and on all of them.
cli_run(PROGRAM "${root}/bin/corefall" EXIT 0 ARGS --headless --level 2 --frames 300)
cli_check(EXISTS "${work}/data/corefall.db" MESSAGE "the installed game saved nothing")
cli_run(PROGRAM "${root}/bin/corefall" EXIT 2 ARGS --headless --level 5000 --frames 10
        OUTPUT "there is no level 5000 in levels\\.xml")
cli_run(PROGRAM "${root}/bin/corefall" EXIT 0
        ARGS --level 2 --frames 30 --software --windowed 270x480 --screenshot shot.png)
cli_check(EXISTS "${work}/run/shot.png" MESSAGE "the installed game saved no screenshot")
# With a score server named, the moved game finds its client module from its own place (nothing
# listens there: the boards stay on the device, with no error line).
file(GLOB_RECURSE client_module "${root}/*/libcorefall-http.so")
cli_check(client_module MESSAGE "the install has no score server client module")
cli_run(PROGRAM "${root}/bin/corefall" EXIT 0 ENV COREFALL_SERVER=http://127.0.0.1:9 ARGS --headless --level 2 --frames 120)
cli_run(PROGRAM "${root}/bin/corefall-sim" EXIT 0 ARGS --level 2 --games 2 --max-landings 200
        OUTPUT "^\\{\"level\":2,\"games\":2,\"wins\":[0-9]+,\"losses\":[0-9]+,")
cli_run(PROGRAM "${root}/bin/corefall-sim" EXIT 0 ARGS --level all --games 1 --max-landings 40
        OUTPUT "\"level\":27,")
