# The shell functions, each run in its real shell with awkward directory names.
foreach(shell bash zsh fish)
  add_test(NAME shell_function_${shell}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/shell_function.sh ${shell} $<TARGET_FILE:tavo>
                   ${PROJECT_SOURCE_DIR}/shell)
  set_tests_properties(shell_function_${shell} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

# The hand-off file of each shell: one per shell, removed at exit, never shared with a
# background run; host paths and habits through the function.
foreach(shell bash zsh fish)
  add_test(NAME shell_handoff_${shell}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/handoff_test.sh ${shell} $<TARGET_FILE:tavo>
                   ${PROJECT_SOURCE_DIR}/shell)
  set_tests_properties(shell_handoff_${shell} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

# After a SIGKILL of the program while its list is up, the function of each shell puts the
# terminal back (main screen, cursor, modes), in a pseudo-terminal read through libvterm.
add_executable(sigkill_e2e_test ${CMAKE_CURRENT_LIST_DIR}/sigkill_e2e_test.cpp)
target_link_libraries(sigkill_e2e_test PRIVATE tavo_harness GTest::gtest GTest::gtest_main)
target_compile_definitions(sigkill_e2e_test PRIVATE TAVO_BINARY="$<TARGET_FILE:tavo>"
                           TAVO_SHELL_DIR="${PROJECT_SOURCE_DIR}/shell")
add_dependencies(sigkill_e2e_test tavo)
gtest_discover_tests(sigkill_e2e_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

# Tab after tavo in each real interactive shell, in a pseudo-terminal read through libvterm.
add_executable(completion_e2e_test ${CMAKE_CURRENT_LIST_DIR}/completion_e2e_test.cpp)
target_link_libraries(completion_e2e_test PRIVATE tavo_harness GTest::gtest GTest::gtest_main)
target_compile_definitions(completion_e2e_test PRIVATE TAVO_BINARY="$<TARGET_FILE:tavo>"
                           TAVO_SHELL_DIR="${PROJECT_SOURCE_DIR}/shell")
add_dependencies(completion_e2e_test tavo)
gtest_discover_tests(completion_e2e_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
