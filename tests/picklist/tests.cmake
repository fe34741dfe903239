# The pick list and /S on the emulated machine.
tavo_unit_test(picklist_test
  ${CMAKE_CURRENT_LIST_DIR}/picklist_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_driver.cpp)
target_include_directories(picklist_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
tavo_unit_test(select_test
  ${CMAKE_CURRENT_LIST_DIR}/select_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_driver.cpp)
target_include_directories(select_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# /S from the real binary, in a pseudo-terminal and without a terminal.
add_executable(select_e2e_test ${CMAKE_CURRENT_LIST_DIR}/select_e2e_test.cpp)
target_link_libraries(select_e2e_test PRIVATE tavo_harness GTest::gtest GTest::gtest_main)
target_compile_definitions(select_e2e_test PRIVATE TAVO_BINARY="$<TARGET_FILE:tavo>"
                           TAVO_SHELL_DIR="${PROJECT_SOURCE_DIR}/shell")
add_dependencies(select_e2e_test tavo)
gtest_discover_tests(select_e2e_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
