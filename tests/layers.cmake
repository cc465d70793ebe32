# The folder rule (docs/DESIGN.md): no file includes a folder above its own.
add_test(NAME layers.includes_keep_to_the_order
         COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/tests/scripts/check_layers.cmake)
# The check itself catches a file that reaches up.
add_test(NAME layers.check_refuses_an_upward_include
         COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/tests/layers_fixture/src
                 -P ${CMAKE_SOURCE_DIR}/tests/scripts/check_layers.cmake)
set_tests_properties(layers.check_refuses_an_upward_include PROPERTIES
  PASS_REGULAR_EXPRESSION "src/board/reaches_up.h includes play/spawner.h: play lies above board")
