# The history reader's fuzz target. In every build its corpus is replayed under ASan and
# UBSan (the reader, the rewrites and the text-mode files compiled instrumented here; the
# rest of the program comes from the libraries). With clang and -DTAVO_FUZZ=ON the
# libFuzzer program history_fuzzer is built as well.
set(tavo_fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)
set(tavo_fuzz_instrumented
  ${PROJECT_SOURCE_DIR}/app/history_format.cpp
  ${PROJECT_SOURCE_DIR}/platform/dos/file.cpp
  ${PROJECT_SOURCE_DIR}/platform/dos/lock.cpp)

add_executable(history_fuzz_replay ${tavo_fuzz_dir}/history_reader.cpp ${tavo_fuzz_dir}/replay.cpp
  ${tavo_fuzz_instrumented})
target_compile_options(history_fuzz_replay PRIVATE
  -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(history_fuzz_replay PRIVATE -fsanitize=address,undefined)
target_link_libraries(history_fuzz_replay PRIVATE tavo_internals)
add_test(NAME history_fuzz_replay COMMAND history_fuzz_replay ${tavo_fuzz_dir}/corpus)

option(TAVO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TAVO_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_executable(history_fuzzer ${tavo_fuzz_dir}/history_reader.cpp ${tavo_fuzz_instrumented})
  target_compile_options(history_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(history_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(history_fuzzer PRIVATE tavo_internals)
endif()
