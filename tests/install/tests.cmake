# The installed copy, and the shell functions' recording of directories in each real shell.
add_test(NAME install_prefix
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(install_prefix PROPERTIES TIMEOUT 120)
foreach(shell bash zsh fish)
  add_test(NAME shell_record_${shell}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/record_test.sh ${shell} $<TARGET_FILE:tavo>
                   ${PROJECT_SOURCE_DIR}/shell)
  set_tests_properties(shell_record_${shell} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
