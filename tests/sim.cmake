# Command-line tests of the simulator: one short game prints its JSON line; bad flags fail.
if(TARGET corefall-sim)
  set(_sim $<TARGET_FILE:corefall-sim>)
  add_test(NAME sim.one_game COMMAND ${_sim} --level 2 --games 1 --seed 3)
  set_tests_properties(sim.one_game PROPERTIES PASS_REGULAR_EXPRESSION
    "\"level\":2,\"games\":1,\"wins\":[01],\"losses\":[01],\"capped\":0,.*\"stars\":\\[[0-9,]+\\],\"landings_per_second\"")
  add_test(NAME sim.no_such_level COMMAND ${_sim} --level 999)
  set_tests_properties(sim.no_such_level PROPERTIES WILL_FAIL TRUE)
  add_test(NAME sim.bad_games COMMAND ${_sim} --level 2 --games 0)
  set_tests_properties(sim.bad_games PROPERTIES WILL_FAIL TRUE)
endif()
