# The program proper: parser, directory change, DOS drives and exits, and the real binary.
tavo_unit_test(app_cmdline_test ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp)
tavo_unit_test(app_change_test ${CMAKE_CURRENT_LIST_DIR}/change_test.cpp)
tavo_unit_test(app_dos_drives_test ${CMAKE_CURRENT_LIST_DIR}/dos_drives_test.cpp)
tavo_unit_test(app_binary_test ${CMAKE_CURRENT_LIST_DIR}/binary_test.cpp)
target_compile_definitions(app_binary_test PRIVATE TAVO_PROGRAM="$<TARGET_FILE:tavo>")
add_dependencies(app_binary_test tavo)
