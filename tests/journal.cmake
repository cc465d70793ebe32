# Record and replay through the programs (the harness is cmake/cli_test.cmake).

# The checked-in journals, with the level file they were recorded with, replay to their recorded
# lines in every build: bot runs of format 1 (which the game still reads) and the guided levels'
# bot runs of format 2. A new game version needs them recorded anew.
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/journals/expected.txt _journal_lines)
foreach(line IN LISTS _journal_lines)
  string(REGEX MATCH "^([^ ]+) (.*)$" _ "${line}")
  corefall_cli_test(NAME cli.journal_replays_${CMAKE_MATCH_1} TARGET corefall EXIT 0 SAME "${CMAKE_MATCH_2}"
                    ARGS --headless --replay ${CMAKE_SOURCE_DIR}/tests/journals/${CMAKE_MATCH_1}.cfj
                         --levels ${CMAKE_SOURCE_DIR}/tests/journals/levels.xml)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/journals/expected.txt)

# A fresh record replays to its own line, headless and in a window; the simulator's journals
# replay; broken or foreign journals are refused with status 1 and a message, never a crash.
corefall_cli_test(NAME cli.journal_record_replay TARGET corefall corefall-sim TIMEOUT 600
                  SCRIPT ${CMAKE_SOURCE_DIR}/tests/scripts/journal_record_replay.cmake)
corefall_cli_test(NAME cli.journal_missing TARGET corefall EXIT 1 ARGS --headless --replay none.cfj
                  OUTPUT "cannot read journal none.cfj")
# A crash leaves the run's journal and the log's end in the data folder; the next start says where.
corefall_cli_test(NAME cli.journal_crash_report TARGET corefall SCRIPT ${CMAKE_SOURCE_DIR}/tests/scripts/journal_crash.cmake)
# A run stopped midway is continued by the next start with --continue-run.
corefall_cli_test(NAME cli.journal_continue_run TARGET corefall SCRIPT ${CMAKE_SOURCE_DIR}/tests/scripts/journal_continue.cmake)
