# The code page: its tables, case pairs and boundary conversions; DOS names through it and
# the directory views; the real binary with names that need it.
tavo_unit_test(codepage_tables_test ${CMAKE_CURRENT_LIST_DIR}/codepage_tables_test.cpp)
tavo_unit_test(codepage_names_test ${CMAKE_CURRENT_LIST_DIR}/names_test.cpp)
target_include_directories(codepage_names_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
