# The Windows test build: GoogleTest compiled for Windows from Debian's googletest sources (no
# download), and the Wine server that every test under Wine needs.

set(TIKSWEEP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest)")
if(NOT EXISTS ${TIKSWEEP_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are missing at ${TIKSWEEP_GOOGLETEST_SOURCE}: "
                      "install Debian's googletest package")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TIKSWEEP_GOOGLETEST_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own headers are not this project's to warn about.
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()

# One Wine server for the whole test run: started before the first test, ended after the last.
# Without it every test program under Wine starts a server of its own and waits for it.
set(TIKSWEEP_WINE_SERVER ${PROJECT_SOURCE_DIR}/cmake/mingw-wine-server)
add_test(NAME wine.start COMMAND ${TIKSWEEP_WINE_SERVER} start ${TIKSWEEP_WINE_PREFIX})
add_test(NAME wine.stop COMMAND ${TIKSWEEP_WINE_SERVER} stop ${TIKSWEEP_WINE_PREFIX})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
set(TIKSWEEP_TEST_PROPERTIES FIXTURES_REQUIRED wine)

# tiksweep.exe under Wine in a real terminal (a tmux pane) against the screen the Linux build
# shows on the same queue. The check is a script, not a built target, so CTest runs it as it is
# and the script starts Wine itself. Without tmux it is skipped, never passed.
add_test(NAME wine.console_screen
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/console_screen_check $<TARGET_FILE:tiksweep>
          ${TIKSWEEP_WINE_PREFIX} ${PROJECT_SOURCE_DIR}/examples/queue ${TIKSWEEP_WINE})
set_tests_properties(wine.console_screen PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 120 SKIP_RETURN_CODE 77)
