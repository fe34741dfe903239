# The installed copy, and the shell functions' recording of directories in each real shell.
add_test(NAME install_prefix
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(install_prefix PROPERTIES TIMEOUT 120)
tavo_shell_tests(shell_record ${CMAKE_CURRENT_LIST_DIR}/record_test.sh)
