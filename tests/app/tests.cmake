# The program proper: parser, directory change, /S, and the real binary.
tavo_unit_test(app_cmdline_test ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp)
tavo_unit_test(app_change_test ${CMAKE_CURRENT_LIST_DIR}/change_test.cpp)
tavo_unit_test(app_binary_test ${CMAKE_CURRENT_LIST_DIR}/binary_test.cpp)
target_compile_definitions(app_binary_test PRIVATE TAVO_PROGRAM="$<TARGET_FILE:tavo>")
add_dependencies(app_binary_test tavo)

# The parser's fuzz corpus, replayed in every build. The fuzzer itself needs clang:
#   CXX=clang++ cmake -S . -B build-fuzz -DTAVO_FUZZ=ON && cmake --build build-fuzz --target app_cmdline_fuzz
#   build-fuzz/tests/app_cmdline_fuzz tests/app/cmdline_corpus
add_executable(app_cmdline_fuzz_replay ${CMAKE_CURRENT_LIST_DIR}/cmdline_fuzz.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay.cpp)
target_link_libraries(app_cmdline_fuzz_replay PRIVATE tavo_app)
add_test(NAME app_cmdline_fuzz_replay
         COMMAND app_cmdline_fuzz_replay ${CMAKE_CURRENT_LIST_DIR}/cmdline_corpus)
option(TAVO_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(TAVO_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The parser is compiled into the target itself, so that the fuzzer sees its branches.
  add_executable(app_cmdline_fuzz ${CMAKE_CURRENT_LIST_DIR}/cmdline_fuzz.cpp
                                  ${PROJECT_SOURCE_DIR}/app/cmdline.cpp)
  target_compile_options(app_cmdline_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(app_cmdline_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(app_cmdline_fuzz PRIVATE tavo_app)
endif()

# The real binary on a terminal.
tavo_e2e_test(app_terminal_line_e2e ${CMAKE_CURRENT_LIST_DIR}/terminal_line_e2e.cpp)

# /S on the emulated machine.
tavo_unit_test(select_test
  ${CMAKE_CURRENT_LIST_DIR}/select_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/menu_driver.cpp)

# /S from the real binary, in a pseudo-terminal and without a terminal.
tavo_e2e_test(select_e2e_test ${CMAKE_CURRENT_LIST_DIR}/select_e2e_test.cpp)
