# The emulated DOS: drives and directories, files and locks, the critical-error interface.
tavo_unit_test(dos_drives_test ${CMAKE_CURRENT_LIST_DIR}/drives_test.cpp)
tavo_unit_test(dos_names_test ${CMAKE_CURRENT_LIST_DIR}/names_test.cpp)
tavo_unit_test(dos_file_test
  ${CMAKE_CURRENT_LIST_DIR}/file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/scratch_drive.cpp)
tavo_unit_test(dos_critical_test ${CMAKE_CURRENT_LIST_DIR}/critical_test.cpp)
# The real binary where the host's command line meets DOS: host paths, habits, hints and
# the completion mode.
tavo_unit_test(dos_host_boundary_test ${CMAKE_CURRENT_LIST_DIR}/host_boundary_test.cpp)
target_compile_definitions(dos_host_boundary_test PRIVATE TAVO_PROGRAM="$<TARGET_FILE:tavo>")
add_dependencies(dos_host_boundary_test tavo)
# The real binary's messages on standard error with hostile names, on a terminal and in a
# pipe, and the drive line to paste run in real shells.
tavo_e2e_test(dos_hints_e2e_test ${CMAKE_CURRENT_LIST_DIR}/hints_e2e_test.cpp)
# The real binary where another local user plants a name that differs from ours only in case.
tavo_unit_test(dos_case_clash_test ${CMAKE_CURRENT_LIST_DIR}/case_clash_test.cpp)
target_compile_definitions(dos_case_clash_test PRIVATE TAVO_PROGRAM="$<TARGET_FILE:tavo>")
add_dependencies(dos_case_clash_test tavo)

# Without the shell function, on a terminal: the hint that says how to load it.
tavo_e2e_test(no_function_hint_e2e ${CMAKE_CURRENT_LIST_DIR}/no_function_hint_e2e.cpp)
# DOS's directory search, the completion's way of listing a directory.
tavo_unit_test(dos_find_test ${CMAKE_CURRENT_LIST_DIR}/find_test.cpp)
# The boundary record and the reports DOS runs for the interpreter.
tavo_unit_test(dos_boundary_test ${CMAKE_CURRENT_LIST_DIR}/boundary_test.cpp)
