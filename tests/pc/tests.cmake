# TAVO.EXE (platform/pc) in DOSBox against the emulated build: the same scenarios through
# both, compared. Skipped (77) where dosbox is missing or TAVO.EXE could not be built.
add_executable(pc_pty_run ${CMAKE_CURRENT_LIST_DIR}/pty_run.cpp)
target_link_libraries(pc_pty_run PRIVATE tavo_harness)
add_test(NAME pc_dosbox_scenarios
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/dosbox_scenarios.sh $<TARGET_FILE:tavo>
                 ${TAVO_PC_BINARY_DIR} $<TARGET_FILE:pc_pty_run>)
set_tests_properties(pc_dosbox_scenarios PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
add_test(NAME pc_dosbox_runtime
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/dosbox_runtime.sh ${TAVO_PC_BINARY_DIR})
set_tests_properties(pc_dosbox_runtime PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
add_test(NAME pc_dosbox_faults
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/dosbox_faults.sh ${TAVO_PC_BINARY_DIR})
set_tests_properties(pc_dosbox_faults PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# One program for both platforms: app/, ui/ and dialogs/ hold no conditional compilation,
# so what one build compiles the other compiles too (the platform differs only below the
# headers of platform/).
add_test(NAME pc_program_has_no_conditionals
         COMMAND sh -c "! grep -rnE '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)' app ui dialogs"
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
