# Windows, the button bar, console output and the hardware-error pop-up, on the emulated PC.
tavo_unit_test(dialogs_test
  ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hard_error_test.cpp)

# The pop-up of the real binary in a pseudo-terminal (the harness of tests/harness).
add_executable(dialogs_e2e_test ${CMAKE_CURRENT_LIST_DIR}/hard_error_e2e.cpp)
target_link_libraries(dialogs_e2e_test PRIVATE tavo_harness GTest::gtest GTest::gtest_main)
target_compile_definitions(dialogs_e2e_test PRIVATE TAVO_BINARY="$<TARGET_FILE:tavo>")
add_dependencies(dialogs_e2e_test tavo)
gtest_discover_tests(dialogs_e2e_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
