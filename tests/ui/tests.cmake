# The text-mode library on the emulated machine: video, keyboard, regions and the pick list.
tavo_unit_test(ui_test
  ${CMAKE_CURRENT_LIST_DIR}/video_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/region_test.cpp)
tavo_unit_test(picklist_test
  ${CMAKE_CURRENT_LIST_DIR}/picklist_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/menu_driver.cpp)
