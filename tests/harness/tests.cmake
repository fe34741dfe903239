# The pseudo-terminal harness (a library for end-to-end tests of the real binary) and its
# own tests against plain shell commands.
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
add_library(tavo_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/harness.cpp)
target_include_directories(tavo_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tavo_harness PUBLIC PkgConfig::VTERM util)
target_link_libraries(tavo_harness PRIVATE tavo_codepage)  # UTF-8 of the cells read back

add_executable(harness_test ${CMAKE_CURRENT_LIST_DIR}/harness_test.cpp)
target_link_libraries(harness_test PRIVATE tavo_harness GTest::gtest GTest::gtest_main)
gtest_discover_tests(harness_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
