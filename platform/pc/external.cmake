# Drives the DOS build (this folder's CMakeLists.txt) from the main build as an external
# project, when clang, ld.lld, llvm-objcopy and the 32-bit C++ headers (g++-multilib) are
# there. TAVO.EXE and the test helpers are left in ${TAVO_PC_BINARY_DIR}. Without them the
# main build goes on, and the DOSBox tests report themselves skipped.
option(TAVO_DOS "Build TAVO.EXE for DOS when the tools are there" ON)
set(TAVO_PC_BINARY_DIR ${CMAKE_BINARY_DIR}/dos)
set(TAVO_PC_BUILT OFF)
if(TAVO_DOS)
  find_program(TAVO_PC_CLANGXX NAMES clang++ clang++-14)
  find_program(TAVO_PC_LLD NAMES ld.lld ld.lld-14)
  find_program(TAVO_PC_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14)
  if(TAVO_PC_CLANGXX AND TAVO_PC_LLD AND TAVO_PC_OBJCOPY)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E echo "#include <vector>\n#include <string>\n#include <cstdio>"
      COMMAND ${TAVO_PC_CLANGXX} -m16 -ffreestanding -std=c++20 -fsyntax-only -x c++ -
      RESULT_VARIABLE headers_missing OUTPUT_QUIET ERROR_QUIET)
    if(headers_missing)
      message(STATUS "TAVO.EXE: no 32-bit C++ headers (g++-multilib); not built")
    else()
      set(TAVO_PC_BUILT ON)
    endif()
  else()
    message(STATUS "TAVO.EXE: clang, ld.lld or llvm-objcopy missing; not built")
  endif()
endif()
if(TAVO_PC_BUILT)
  include(ExternalProject)
  ExternalProject_Add(tavo_exe
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${TAVO_PC_BINARY_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/toolchain.cmake
               -DCMAKE_CXX_COMPILER=${TAVO_PC_CLANGXX}
               -DTAVO_PC_LLD=${TAVO_PC_LLD}
               -DTAVO_PC_OBJCOPY=${TAVO_PC_OBJCOPY}
               -DTAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}
               -DTAVO_VERSION=${PROJECT_VERSION}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${TAVO_PC_BINARY_DIR}/TAVO.EXE)
endif()
