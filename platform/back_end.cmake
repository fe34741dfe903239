# What the CMake tree of each back end built apart (platform/pc for DOS, platform/win for
# the Windows console) starts with: C++20, the root of the sources (TAVO_SOURCE_DIR) and the
# program's version (TAVO_VERSION), as the main build gives them, or found from this folder
# and read from the main project() when the tree is configured alone.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT TAVO_SOURCE_DIR)
  get_filename_component(TAVO_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
if(NOT TAVO_VERSION)
  file(STRINGS ${TAVO_SOURCE_DIR}/CMakeLists.txt project_line REGEX "^project\\(tavo VERSION ")
  string(REGEX REPLACE ".*VERSION ([0-9.]+).*" "\\1" TAVO_VERSION "${project_line}")
endif()
