# The Debian package and a .tar.gz of the same tree, made by CPack from the build tree:
#   cpack -G DEB      (or: cpack -G TGZ; both by default)
# Everything installed without a component (the program, the shell files, the completion
# files, TAVO.TXT) goes in. The plain man page (component `manpage`) is for `cmake
# --install` only: the package carries it gzipped instead, with what else Debian asks for,
# the copyright file, the changelog and the lintian overrides (component `debian`, which
# `cmake --install` leaves out).

find_program(TAVO_GZIP gzip REQUIRED)

set(tavo_debian_dir ${CMAKE_BINARY_DIR}/debian)
add_custom_command(
  OUTPUT ${tavo_debian_dir}/tavo.1.gz ${tavo_debian_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tavo_debian_dir}
  COMMAND ${TAVO_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/man/tavo.1 > ${tavo_debian_dir}/tavo.1.gz
  COMMAND ${TAVO_GZIP} -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${tavo_debian_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/man/tavo.1 ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the man page and the changelog for the package")
add_custom_target(tavo_debian_files ALL DEPENDS ${tavo_debian_dir}/tavo.1.gz
                                                ${tavo_debian_dir}/changelog.gz)

install(FILES ${tavo_debian_dir}/tavo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${tavo_debian_dir}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
# The program is stripped as Debian's own packaging tools strip it: symbols, and the
# compilers' version notes (.comment), which the run never reads.
install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                --remove-section=.note --strip-unneeded
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavo\"
                COMMAND_ERROR_IS_FATAL ANY)"
        COMPONENT debian EXCLUDE_FROM_ALL)
# The overrides are about the static link: a dynamic program needs none.
if(TAVO_STATIC)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tavo
          COMPONENT debian EXCLUDE_FROM_ALL)
endif()

set(TAVO_PACKAGE_MAINTAINER "tavo maintainers <tavo@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME tavo)
set(CPACK_PACKAGE_VENDOR "the tavo developers")
set(CPACK_PACKAGE_CONTACT "${TAVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "directory changer with a memory, in the manner of a DOS utility")
set(CPACK_PACKAGE_DESCRIPTION
    "tavo changes the current drive and directory and records each change in a
history of the last 23 directories. It steps back through the history one
directory at a time, or shows it as a pick list on the terminal to choose
from. Paths are DOS paths (C:\\SRC\\TAVO), matched ignoring case; drive
letters stand for host directories.

Shell functions for bash, zsh, fish, the POSIX shells (dash, ksh, mksh,
yash, posh, busybox ash), elvish and xonsh carry the change into the shell.
Besides the manual page, the manual is in /usr/share/doc/tavo/TAVO.TXT as
plain text.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_VERBATIM_VARIABLES ON)
# One tree for both packages: the default component (every install() without a COMPONENT)
# and the Debian files.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tavo;Unspecified;/"
                                 "${CMAKE_BINARY_DIR};tavo;debian;/")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME tavo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVO_PACKAGE_MAINTAINER}")
# A static program needs no shared library; a shared build takes its dependencies from
# dpkg-shlibdeps.
if(TAVO_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# With tavo.exe built, also a zip for Windows (cpack -G ZIP): tavo.exe, tavo.cmd and TAVO.TXT
# with CR LF line ends, the component `windows` alone (windows_package.cmake).
if(TAVO_WIN_BUILT)
  list(APPEND CPACK_GENERATOR ZIP)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/platform/win/windows_package.cmake)
  set(TAVO_WIN_PACKAGE_NAME "tavo-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_TAVO_WIN_PROJECT "${CMAKE_BINARY_DIR};tavo;windows;/")
  set(CPACK_TAVO_WIN_PACKAGE_NAME "${TAVO_WIN_PACKAGE_NAME}")
endif()
# The .tar.gz holds the same tree under one top folder of this name.
set(CPACK_PACKAGE_FILE_NAME "tavo-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")

include(CPack)
