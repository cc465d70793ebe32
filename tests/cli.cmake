# Command-line tests of the programs: flags, headless runs, broken level files, exit statuses
# (the harness is cmake/cli_test.cmake).

corefall_cli_test(NAME cli.version TARGET corefall EXIT 0 ARGS --version OUTPUT "corefall [0-9]+\\.[0-9]+")
corefall_cli_test(NAME cli.help TARGET corefall EXIT 0 ARGS --help OUTPUT "--level")
corefall_cli_test(NAME cli.headless_level2 TARGET corefall EXIT 0 ARGS --headless --level 2 --frames 600 --seed 1)
corefall_cli_test(NAME cli.headless_run TARGET corefall EXIT 0 ARGS --headless --frames 30 --seed 7)
corefall_cli_test(NAME cli.dummy_window_run TARGET corefall EXIT 0 ARGS --frames 3 --software --windowed 135x240)

# Bad flags: status 2 and one line.
corefall_cli_test(NAME cli.unknown_flag TARGET corefall EXIT 2 ARGS --bogus)
corefall_cli_test(NAME cli.bad_level TARGET corefall EXIT 2 ARGS --level x)
corefall_cli_test(NAME cli.bad_size TARGET corefall EXIT 2 ARGS --windowed 12)
corefall_cli_test(NAME cli.window_too_large TARGET corefall EXIT 2 ARGS --windowed 16384x16384 OUTPUT "each side 64 to 8192")
corefall_cli_test(NAME cli.level_not_in_file TARGET corefall EXIT 2 ARGS --headless --frames 5 --level 9999)

# Level files that cannot be read or parsed: status 1, an error naming the file, no crash.
corefall_cli_test(NAME cli.missing_levels_file TARGET corefall EXIT 1 ERRORS_OK
                  ARGS --headless --frames 1 --levels /nonexistent/levels.xml NAMES levels.xml)
foreach(kind truncated badvalue garbage huge deep)
  corefall_cli_test(NAME cli.broken_levels_${kind} TARGET corefall EXIT 1 ERRORS_OK INPUT ${kind}
                    ARGS --headless --frames 5 --levels @INPUT@ NAMES @INPUT@)
endforeach()

# Every level of the shipped file starts headless without an error line.
file(STRINGS ${CMAKE_SOURCE_DIR}/data/levels.xml _level_lines REGEX "<LevelDescription[^>]*LevelId=\"[0-9]+\"")
foreach(line IN LISTS _level_lines)
  string(REGEX MATCH "LevelId=\"([0-9]+)\"" _ "${line}")
  corefall_cli_test(NAME cli.level_${CMAKE_MATCH_1}_starts TARGET corefall EXIT 0
                    ARGS --headless --level ${CMAKE_MATCH_1} --frames 300 --seed 7)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/levels.xml)

# The simulator: one short game prints its JSON line, at a skill too; the balance report; bad
# flags fail.
corefall_cli_test(NAME sim.one_game TARGET corefall-sim EXIT 0 ARGS --level 2 --games 1 --seed 3
  OUTPUT "\"level\":2,\"games\":1,\"wins\":[01],\"losses\":[01],\"capped\":0,.*\"stars\":\\[[0-9,]+\\],\"landings_per_second\"")
corefall_cli_test(NAME sim.casual_game TARGET corefall-sim EXIT 0 ARGS --level 2 --games 2 --seed 3 --skill casual
  OUTPUT "\"level\":2,\"skill\":\"casual\",\"games\":2,")
corefall_cli_test(NAME sim.bad_skill TARGET corefall-sim EXIT 2 USAGE ARGS --level 2 --skill grandmaster)
if(TARGET corefall-sim)
  # The report of one short level: the page with its four charts and the suggested thresholds.
  add_test(NAME sim.report COMMAND ${CMAKE_COMMAND} -DSIM=$<TARGET_FILE:corefall-sim> -DOUT=${CMAKE_BINARY_DIR}/sim-report
    -P ${CMAKE_SOURCE_DIR}/tests/scripts/sim_report.cmake)
endif()
corefall_cli_test(NAME sim.no_such_level TARGET corefall-sim EXIT 2 ARGS --level 999)
corefall_cli_test(NAME sim.bad_games TARGET corefall-sim EXIT 2 USAGE ARGS --games 0 --level 2)
