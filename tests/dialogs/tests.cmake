# Windows, the button bar, console output and the hardware-error pop-up, on the emulated PC.
tavo_unit_test(dialogs_test
  ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hard_error_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/critical_test.cpp)
target_include_directories(dialogs_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
