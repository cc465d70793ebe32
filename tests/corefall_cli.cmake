# Command-line checks of the game program: exit statuses of good and bad invocations.
if(COREFALL_BUILD_APP)
  function(corefall_cli_test name expected)
    add_test(NAME corefall_cli_${name}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:corefall> -DEXPECTED=${expected}
                     "-DARGS=${ARGN}" -P ${CMAKE_SOURCE_DIR}/tests/scripts/expect_exit.cmake)
    set_tests_properties(corefall_cli_${name} PROPERTIES ENVIRONMENT
                          "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;COREFALL_DATA_DIR=${CMAKE_BINARY_DIR}/test-data")
  endfunction()
  corefall_cli_test(unknown_flag 2 --bogus)
  corefall_cli_test(bad_level 2 --level x)
  corefall_cli_test(bad_size 2 --windowed 12)
  corefall_cli_test(missing_levels_file 1 --headless --frames 1 --levels /nonexistent/levels.xml)
  corefall_cli_test(headless_run 0 --headless --frames 30 --seed 7)
  corefall_cli_test(dummy_window_run 0 --frames 3 --software --windowed 135x240)
endif()
