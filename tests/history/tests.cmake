# The history file: its operations as a table, then process-level sweeps of concurrency,
# crashes and I/O faults against the real program, and the fuzz corpus replayed.
tavo_unit_test(history_test
  ${CMAKE_CURRENT_LIST_DIR}/history_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/scratch_drive.cpp)

# The fault injector, loaded into the program with LD_PRELOAD.
add_library(history_fault_shim SHARED ${CMAKE_CURRENT_LIST_DIR}/fault_shim.c)
target_link_libraries(history_fault_shim PRIVATE dl)
set_target_properties(history_fault_shim PROPERTIES PREFIX "")
# Each of the shim's open wrappers calls the definition of its own symbol.
add_executable(history_fault_shim_probe ${CMAKE_CURRENT_LIST_DIR}/fault_shim_probe.c)
add_test(NAME history_fault_shim_own_symbols
  COMMAND history_fault_shim_probe ${CMAKE_CURRENT_BINARY_DIR}/fault_shim_probe.out)
set_tests_properties(history_fault_shim_own_symbols PROPERTIES TIMEOUT 10
  ENVIRONMENT "LD_PRELOAD=$<TARGET_FILE:history_fault_shim>")
add_dependencies(history_fault_shim_probe history_fault_shim)

add_executable(history_sweep ${CMAKE_CURRENT_LIST_DIR}/sweep.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/../support/scratch_drive.cpp)
target_include_directories(history_sweep PRIVATE ${PROJECT_SOURCE_DIR}/platform/seam)  # constants only
add_test(NAME history_concurrency COMMAND history_sweep concurrency $<TARGET_FILE:tavo>)
add_test(NAME history_concurrency_linked COMMAND history_sweep concurrency-linked $<TARGET_FILE:tavo>)
add_test(NAME history_concurrency_lock_file
  COMMAND history_sweep concurrency-lock-file $<TARGET_FILE:tavo_shared> $<TARGET_FILE:history_fault_shim>)
foreach(sweep crash eio errors short)
  add_test(NAME history_${sweep} COMMAND history_sweep ${sweep} $<TARGET_FILE:tavo_shared> $<TARGET_FILE:history_fault_shim>)
endforeach()
set_tests_properties(history_concurrency history_concurrency_linked history_concurrency_lock_file history_crash history_eio history_errors history_short
  PROPERTIES TIMEOUT 300)
# A change made while a run waits for the lock: here, and with the directory's times frozen
# (the shim) so that only a look at the disk can tell the change; then the sweeps on loop
# devices of whole-second time stamps (root only, else skipped).
add_test(NAME history_change_while_waiting
  COMMAND history_sweep change-while-waiting $<TARGET_FILE:tavo>)
add_test(NAME history_change_while_waiting_frozen_times
  COMMAND history_sweep change-while-waiting $<TARGET_FILE:tavo_shared> $<TARGET_FILE:history_fault_shim>)
set_tests_properties(history_change_while_waiting history_change_while_waiting_frozen_times
  PROPERTIES TIMEOUT 200)
add_test(NAME history_coarse_stamps
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/coarse_stamps.sh $<TARGET_FILE:history_sweep> $<TARGET_FILE:tavo>)
set_tests_properties(history_coarse_stamps PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
add_test(NAME history_real_faults COMMAND history_sweep real-faults $<TARGET_FILE:tavo>)
set_tests_properties(history_real_faults PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
add_test(NAME history_end_to_end COMMAND history_sweep end-to-end $<TARGET_FILE:tavo>)

# Hostile files and stuck runs against the real program (and, with the shim, tavo_shared).
add_executable(history_hostile_test ${CMAKE_CURRENT_LIST_DIR}/hostile_test.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/../support/scratch_drive.cpp)
target_link_libraries(history_hostile_test PRIVATE tavo_harness GTest::gtest GTest::gtest_main)
target_include_directories(history_hostile_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/seam)  # statuses
target_compile_definitions(history_hostile_test PRIVATE TAVO_PROGRAM="$<TARGET_FILE:tavo>"
  TAVO_SHARED="$<TARGET_FILE:tavo_shared>" FAULT_SHIM="$<TARGET_FILE:history_fault_shim>")
add_dependencies(history_hostile_test tavo tavo_shared history_fault_shim)
gtest_discover_tests(history_hostile_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# The fuzz corpus of the history reader, replayed under the sanitizers.
include(${PROJECT_SOURCE_DIR}/fuzz/fuzz.cmake)
