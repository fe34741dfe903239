# tavo.exe (platform/win) under Wine against the emulated build. One Wine prefix per test
# run, made by the fixture in the build tree; the tests share it (and its drive C:), so
# they take turns. Skipped (77) where wine64 is missing or tavo.exe could not be built.
set(TAVO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
add_test(NAME win_wine_prefix COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh ${TAVO_WINE_PREFIX})
set_tests_properties(win_wine_prefix PROPERTIES FIXTURES_SETUP wine SKIP_RETURN_CODE 77 TIMEOUT 180)
add_test(NAME win_wine_stop COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh ${TAVO_WINE_PREFIX} stop)
set_tests_properties(win_wine_stop PROPERTIES FIXTURES_CLEANUP wine SKIP_RETURN_CODE 77 TIMEOUT 60)

function(tavo_wine_test name script)
  add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine_prefix
                       SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()
tavo_wine_test(win_wine_scenarios wine_scenarios.sh $<TARGET_FILE:tavo> ${TAVO_WIN_BINARY_DIR}
               ${TAVO_WINE_PREFIX} ${PROJECT_SOURCE_DIR}/platform/win/tavo.cmd
               $<TARGET_FILE:pc_pty_run>)
tavo_wine_test(win_wine_screen wine_screen.sh $<TARGET_FILE:tavo> ${TAVO_WIN_BINARY_DIR}
               ${TAVO_WINE_PREFIX} ${PROJECT_SOURCE_DIR}/platform/win/tavo.cmd)
# The zip for Windows users. cpack first brings the build tree up to date, which may relink
# programs other tests run: run it alone.
add_test(NAME win_package_zip
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_zip.sh ${CMAKE_CPACK_COMMAND}
                 ${CMAKE_BINARY_DIR} ${TAVO_WIN_BINARY_DIR})
set_tests_properties(win_package_zip PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 RUN_SERIAL TRUE)
tavo_wine_test(win_wine_names wine_names.sh $<TARGET_FILE:tavo> ${TAVO_WIN_BINARY_DIR}
               ${TAVO_WINE_PREFIX})
tavo_wine_test(win_wine_history wine_history.sh $<TARGET_FILE:tavo> ${TAVO_WIN_BINARY_DIR}
               ${TAVO_WINE_PREFIX})
