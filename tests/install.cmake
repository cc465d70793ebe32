# The installed game runs on its own: installed into a temporary prefix, the tree moved elsewhere,
# started from an empty folder with an empty data folder (tests/scripts/install_check.cmake).
if(TARGET corefall AND TARGET corefall-sim)
  add_test(NAME install.installed_programs_run_without_the_trees
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
      -DWORK=${CMAKE_BINARY_DIR}/install-work -P ${CMAKE_SOURCE_DIR}/tests/scripts/install_check.cmake)
  set_tests_properties(install.installed_programs_run_without_the_trees PROPERTIES TIMEOUT 300
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endif()
