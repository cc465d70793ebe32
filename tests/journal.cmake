# Record and replay through the programs (tests/journal_cli.sh).
if(TARGET corefall AND TARGET corefall-sim)
  add_test(NAME cli.journal COMMAND ${CMAKE_SOURCE_DIR}/tests/journal_cli.sh $<TARGET_FILE:corefall>
           $<TARGET_FILE:corefall-sim> ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/journal-cli)
  set_tests_properties(cli.journal PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" TIMEOUT 600)
endif()
