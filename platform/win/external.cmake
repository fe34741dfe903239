# Drives the Windows build (this folder's CMakeLists.txt) from the main build as an external
# project, when the MinGW-w64 C++ cross compiler is there. tavo.exe is left in
# ${TAVO_WIN_BINARY_DIR}. Without the compiler the main build goes on, and the Wine tests
# report themselves skipped.
option(TAVO_WINDOWS "Build tavo.exe for the Windows console when the cross compiler is there" ON)
set(TAVO_WIN_BINARY_DIR ${CMAKE_BINARY_DIR}/windows)
set(TAVO_WIN_BUILT OFF)
if(TAVO_WINDOWS)
  find_program(TAVO_WIN_CXX NAMES x86_64-w64-mingw32-g++ x86_64-w64-mingw32-g++-posix)
  if(TAVO_WIN_CXX)
    set(TAVO_WIN_BUILT ON)
  else()
    message(STATUS "tavo.exe: no x86_64-w64-mingw32-g++ (g++-mingw-w64-x86-64); not built")
  endif()
endif()
if(TAVO_WIN_BUILT)
  include(ExternalProject)
  ExternalProject_Add(tavo_windows
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${TAVO_WIN_BINARY_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/toolchain.cmake
               -DCMAKE_CXX_COMPILER=${TAVO_WIN_CXX}
               -DTAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}
               -DTAVO_VERSION=${PROJECT_VERSION}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${TAVO_WIN_BINARY_DIR}/tavo.exe)
endif()

# The zip for Windows users (packaging/package.cmake): the program, tavo.cmd and the manual
# as a Windows text file, each at the top of the zip.
if(TAVO_WIN_BUILT)
  set(TAVO_WIN_TXT ${TAVO_WIN_BINARY_DIR}/TAVO.TXT)
  add_custom_command(OUTPUT ${TAVO_WIN_TXT}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${TAVO_TXT} -DOUTPUT=${TAVO_WIN_TXT}
            -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    DEPENDS ${TAVO_TXT} ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    COMMENT "TAVO.TXT with CR LF line ends for the Windows zip")
  add_custom_target(tavo_win_txt ALL DEPENDS ${TAVO_WIN_TXT})
  add_dependencies(tavo_win_txt tavo_txt)
  install(FILES ${TAVO_WIN_BINARY_DIR}/tavo.exe ${CMAKE_CURRENT_LIST_DIR}/tavo.cmd ${TAVO_WIN_TXT}
          DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
endif()
