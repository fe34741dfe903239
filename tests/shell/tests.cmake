# The shell functions, each run in its real shell with awkward directory names.
tavo_shell_tests(shell_function ${CMAKE_CURRENT_LIST_DIR}/shell_function.sh)

# The hand-off file of each shell: one per shell, removed at exit, never shared with a
# background run; host paths and habits through the function.
tavo_shell_tests(shell_handoff ${CMAKE_CURRENT_LIST_DIR}/handoff_test.sh)

# After a SIGKILL of the program while its list is up, the function of each shell puts the
# terminal back (main screen, cursor, modes), in a pseudo-terminal read through libvterm.
tavo_e2e_test(sigkill_e2e_test ${CMAKE_CURRENT_LIST_DIR}/sigkill_e2e_test.cpp)

# Tab after tavo in each real interactive shell, in a pseudo-terminal read through libvterm;
# and a day there with two folders whose names are equal ignoring case.
tavo_e2e_test(completion_e2e_test ${CMAKE_CURRENT_LIST_DIR}/completion_e2e_test.cpp)

# The function's status under the shell's exit-on-error mode, tavo - as cd -, and
# directories too deep for DOS, through each shell's function.
tavo_shell_tests(shell_habits ${CMAKE_CURRENT_LIST_DIR}/habits_test.sh bash zsh fish)
# The hand-off file of tavo.sh when a link or another user's file takes its name.
tavo_shell_tests(shell_handoff_hostile ${CMAKE_CURRENT_LIST_DIR}/handoff_hostile_test.sh
                 dash ksh mksh yash busybox bash-posix)
# The line --help gives each shell, run in that shell, for a folder with a hostile name.
tavo_shell_tests(shell_load_line ${CMAKE_CURRENT_LIST_DIR}/load_line_test.sh
                 bash zsh fish dash ksh mksh yash posh busybox elvish xonsh)
