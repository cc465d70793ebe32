# Command-line tests of the simulator: one short game prints its JSON line, at a skill too; the
# balance report; bad flags fail.
if(TARGET corefall-sim)
  set(_sim $<TARGET_FILE:corefall-sim>)
  add_test(NAME sim.one_game COMMAND ${_sim} --level 2 --games 1 --seed 3)
  set_tests_properties(sim.one_game PROPERTIES PASS_REGULAR_EXPRESSION
    "\"level\":2,\"games\":1,\"wins\":[01],\"losses\":[01],\"capped\":0,.*\"stars\":\\[[0-9,]+\\],\"landings_per_second\"")
  add_test(NAME sim.casual_game COMMAND ${_sim} --level 2 --games 2 --seed 3 --skill casual)
  set_tests_properties(sim.casual_game PROPERTIES PASS_REGULAR_EXPRESSION
    "\"level\":2,\"skill\":\"casual\",\"games\":2,")
  add_test(NAME sim.bad_skill COMMAND ${_sim} --level 2 --skill grandmaster)
  set_tests_properties(sim.bad_skill PROPERTIES WILL_FAIL TRUE)
  # The report of one short level: the page with its four charts and the suggested thresholds.
  add_test(NAME sim.report COMMAND ${CMAKE_COMMAND} -DSIM=${_sim} -DOUT=${CMAKE_BINARY_DIR}/sim-report
    -P ${CMAKE_SOURCE_DIR}/tests/scripts/sim_report.cmake)
  add_test(NAME sim.no_such_level COMMAND ${_sim} --level 999)
  set_tests_properties(sim.no_such_level PROPERTIES WILL_FAIL TRUE)
  add_test(NAME sim.bad_games COMMAND ${_sim} --level 2 --games 0)
  set_tests_properties(sim.bad_games PROPERTIES WILL_FAIL TRUE)
endif()
