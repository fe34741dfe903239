# The emulated PC: the machine (memory, ports, vectors) and its BIOS services.
tavo_unit_test(machine_test ${CMAKE_CURRENT_LIST_DIR}/machine_test.cpp)
