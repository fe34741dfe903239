# The terminal: its tables on the emulated machine, and end to end through the harness with
# a small demo program that draws with the library.
add_executable(terminal_demo ${CMAKE_CURRENT_LIST_DIR}/terminal_demo.cpp)
target_link_libraries(terminal_demo PRIVATE tavo_internals)

tavo_unit_test(terminal_tables_test ${CMAKE_CURRENT_LIST_DIR}/terminal_tables_test.cpp)
tavo_unit_test(terminal_keys_test ${CMAKE_CURRENT_LIST_DIR}/terminal_keys_test.cpp)
target_link_libraries(terminal_tables_test PRIVATE tavo_host)
target_link_libraries(terminal_keys_test PRIVATE tavo_host)

add_executable(terminal_screen_test ${CMAKE_CURRENT_LIST_DIR}/terminal_screen_test.cpp)
target_link_libraries(terminal_screen_test PRIVATE tavo_harness GTest::gtest GTest::gtest_main)
target_compile_definitions(terminal_screen_test PRIVATE TERMINAL_DEMO="$<TARGET_FILE:terminal_demo>")
add_dependencies(terminal_screen_test terminal_demo)
gtest_discover_tests(terminal_screen_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

# Not a test: the bytes written for the first frame and for one bar move, run by
# bench/terminal_bytes.sh.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(terminal_bytes_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_bytes_bench.cpp)
  target_link_libraries(terminal_bytes_bench PRIVATE tavo_harness benchmark::benchmark)
  target_compile_definitions(terminal_bytes_bench PRIVATE TERMINAL_DEMO="$<TARGET_FILE:terminal_demo>")
  add_dependencies(terminal_bytes_bench terminal_demo)
endif()

# The real program's pick list in small terminals and under NO_COLOR.
add_executable(terminal_window_e2e ${CMAKE_CURRENT_LIST_DIR}/terminal_window_e2e.cpp)
target_link_libraries(terminal_window_e2e PRIVATE tavo_harness GTest::gtest GTest::gtest_main)
target_compile_definitions(terminal_window_e2e PRIVATE TAVO_BINARY="$<TARGET_FILE:tavo>")
add_dependencies(terminal_window_e2e tavo)
gtest_discover_tests(terminal_window_e2e DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
