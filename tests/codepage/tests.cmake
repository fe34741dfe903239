# The code page: its tables, case pairs and the conversions of text crossing the boundary.
tavo_unit_test(codepage_tables_test ${CMAKE_CURRENT_LIST_DIR}/codepage_tables_test.cpp)

# The real binary: on its own terminal, in a pipe, and /S through libvterm.
add_executable(codepage_e2e_test ${CMAKE_CURRENT_LIST_DIR}/codepage_e2e_test.cpp)
target_link_libraries(codepage_e2e_test PRIVATE tavo_harness GTest::gtest GTest::gtest_main)
target_compile_definitions(codepage_e2e_test PRIVATE TAVO_BINARY="$<TARGET_FILE:tavo>")
add_dependencies(codepage_e2e_test tavo)
gtest_discover_tests(codepage_e2e_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
