# Read by cpack for each generator: the ZIP generator packs the component `windows` alone
# (tavo.exe, tavo.cmd, TAVO.TXT) at the top of one folder; the others are left as they are.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_TAVO_WIN_PROJECT}")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_TAVO_WIN_PACKAGE_NAME}")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_SET_DESTDIR OFF)
endif()
