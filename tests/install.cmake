# The installed game runs on its own: installed into a temporary prefix, the tree moved elsewhere,
# started from an empty folder with an empty data folder (tests/scripts/install_check.cmake).
corefall_cli_test(NAME install.installed_programs_run_without_the_trees TARGET corefall corefall-sim
  SCRIPT ${CMAKE_SOURCE_DIR}/tests/scripts/install_check.cmake)
