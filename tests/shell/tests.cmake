# The shell functions, each run in its real shell with awkward directory names.
foreach(shell bash zsh fish)
  add_test(NAME shell_function_${shell}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/shell_function.sh ${shell} $<TARGET_FILE:tavo>
                   ${PROJECT_SOURCE_DIR}/shell)
  set_tests_properties(shell_function_${shell} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

# After a SIGKILL of the program while its list is up, the function of each shell puts the
# terminal back (main screen, cursor, modes), in a pseudo-terminal read through libvterm.
tavo_e2e_test(sigkill_e2e_test ${CMAKE_CURRENT_LIST_DIR}/sigkill_e2e_test.cpp)
