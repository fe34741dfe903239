# Windows, the button bar, console output and the hardware-error pop-up, on the emulated PC.
tavo_unit_test(dialogs_test
  ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hard_error_test.cpp)

# The pop-up of the real binary in a pseudo-terminal (the harness of tests/harness).
tavo_e2e_test(dialogs_e2e_test ${CMAKE_CURRENT_LIST_DIR}/hard_error_e2e.cpp)
