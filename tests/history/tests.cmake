# The history file: its operations as a table, then process-level sweeps of concurrency,
# crashes and I/O faults against the real program, and the fuzz corpus replayed.
tavo_unit_test(history_test
  ${CMAKE_CURRENT_LIST_DIR}/history_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scratch_drive.cpp)
