# The shell functions, each run in its real shell with awkward directory names.
foreach(shell bash zsh fish)
  add_test(NAME shell_function_${shell}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/shell_function.sh ${shell} $<TARGET_FILE:tavo>
                   ${PROJECT_SOURCE_DIR}/shell)
  set_tests_properties(shell_function_${shell} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
