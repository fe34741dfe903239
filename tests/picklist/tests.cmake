# The pick list and /S on the emulated machine.
tavo_unit_test(picklist_test
  ${CMAKE_CURRENT_LIST_DIR}/picklist_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_driver.cpp)
target_include_directories(picklist_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
tavo_unit_test(select_test
  ${CMAKE_CURRENT_LIST_DIR}/select_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_driver.cpp)
target_include_directories(select_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
