# The browser page's cut fonts hold every character the game's texts use (needs Debian's
# python3-fonttools, which the browser build installs; skipped without it).
find_program(COREFALL_TEST_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(COREFALL_TEST_PYTHON)
  execute_process(COMMAND ${COREFALL_TEST_PYTHON} -c "import fontTools.subset" RESULT_VARIABLE _no_fonttools
    OUTPUT_QUIET ERROR_QUIET)
  if(_no_fonttools EQUAL 0 AND EXISTS /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
    add_test(NAME web.cut_fonts_hold_the_game_texts
      COMMAND ${COREFALL_TEST_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/font_subset.py --out ${CMAKE_BINARY_DIR}/cut-fonts
        /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
    set_tests_properties(web.cut_fonts_hold_the_game_texts PROPERTIES FAIL_REGULAR_EXPRESSION "is missing")
  endif()
endif()
