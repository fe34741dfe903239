# The Debian package and the .tar.gz, built with CPack from this build tree and checked.
add_test(NAME package_deb
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_CPACK_COMMAND}
                 ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
# cpack first brings the build tree up to date (its preinstall step), which may relink the
# program that the other tests are running: run it alone.
set_tests_properties(package_deb PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

# Every message text of the program, read from its sources, appears in TAVO.TXT; and the
# reader of the sources itself, on a fixture with the awkward cases.
find_program(TAVO_PERL perl REQUIRED)
add_test(NAME manual_has_every_message
         COMMAND ${TAVO_PERL} ${CMAKE_CURRENT_LIST_DIR}/messages_in_manual.pl ${TAVO_TXT}
                 ${PROJECT_SOURCE_DIR})
add_test(NAME manual_messages_reader
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/messages_reader_test.sh ${TAVO_PERL}
                 ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(manual_has_every_message manual_messages_reader PROPERTIES TIMEOUT 60)
