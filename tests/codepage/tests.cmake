# The code page: its tables, case pairs and the conversions of text crossing the boundary.
tavo_unit_test(codepage_tables_test ${CMAKE_CURRENT_LIST_DIR}/codepage_tables_test.cpp)

# The real binary: on its own terminal, in a pipe, and /S through libvterm.
tavo_e2e_test(codepage_e2e_test ${CMAKE_CURRENT_LIST_DIR}/codepage_e2e_test.cpp)
