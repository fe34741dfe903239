# The program proper: parser, directory change, DOS drives and exits, and the real binary.
tavo_unit_test(app_cmdline_test ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp)
tavo_unit_test(app_change_test ${CMAKE_CURRENT_LIST_DIR}/change_test.cpp)
