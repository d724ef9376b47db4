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

# The Linux program, built from the same sources with the host's compiler beside the Windows
# one, for the checks that run both builds: their runs on one directory must see each other's
# lock, and give the same results where the Windows program does not differ on purpose.
include(ExternalProject)
set(TIKSWEEP_LINUX_PROGRAM ${CMAKE_BINARY_DIR}/linux-program/tiksweep)
ExternalProject_Add(linux_program
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/linux-program
  PREFIX ${CMAKE_BINARY_DIR}/linux-program-project
  # Without its tests the project builds just the program; the default build step shares the
  # outer build's jobs.
  CMAKE_CACHE_ARGS -DCMAKE_BUILD_TYPE:STRING=RelWithDebInfo -DBUILD_TESTING:BOOL=OFF
  # The nested build decides itself what is out of date; this only makes sure it is asked.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TIKSWEEP_LINUX_PROGRAM}
  INSTALL_COMMAND "")

# Names that only a Unix directory can hold, made on the Linux side of Wine, and letter case
# beyond ASCII in two code pages.
add_test(NAME wine.unix_names
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/unix_names_check $<TARGET_FILE:tiksweep>
          ${TIKSWEEP_WINE_PREFIX} ${TIKSWEEP_WINE})
set_tests_properties(wine.unix_names PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)

# Symbolic links, FIFOs and sockets made on the Linux side, which Wine follows or shows as
# plain files: never acted through, never listed.
add_test(NAME wine.unix_links
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/unix_links_check $<TARGET_FILE:tiksweep>
          ${TIKSWEEP_WINE_PREFIX} ${TIKSWEEP_WINE})
set_tests_properties(wine.unix_links PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)

# Orphans moved with -m into the day's folder, and holding directories that cannot take them
# (a link to the queue directory, another Unix file system) refused.
add_test(NAME wine.holding_directory
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/holding_directory_check $<TARGET_FILE:tiksweep>
          ${TIKSWEEP_WINE_PREFIX} ${TIKSWEEP_WINE})
set_tests_properties(wine.holding_directory PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)

# One lock for both builds: a Linux run and tiksweep.exe on one directory, each held by its
# report while the other starts.
add_test(NAME wine.cross_build_lock
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/cross_build_lock_check $<TARGET_FILE:tiksweep>
          ${TIKSWEEP_WINE_PREFIX} ${TIKSWEEP_WINE} ${TIKSWEEP_LINUX_PROGRAM})
set_tests_properties(wine.cross_build_lock PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)

# The differential comparison: both builds on copies of the same queue directories, with the
# same results but where the Windows program differs on purpose (and must).
add_test(NAME wine.differential
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/differential_check $<TARGET_FILE:tiksweep>
          ${TIKSWEEP_WINE_PREFIX} ${TIKSWEEP_WINE} ${TIKSWEEP_LINUX_PROGRAM})
set_tests_properties(wine.differential PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)

# The help that /? shows, README.txt and the manual as the package holds them (both made by the
# build, see cmake/packaging-windows.cmake): no line wider than 79 columns.
add_test(NAME wine.text_widths
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/text_widths_check $<TARGET_FILE:tiksweep>
          ${TIKSWEEP_WINE_PREFIX} ${TIKSWEEP_WINE} ${PROJECT_BINARY_DIR}/package-texts/README.txt
          ${PROJECT_BINARY_DIR}/package-texts/tiksweep.txt)
set_tests_properties(wine.text_widths PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)

# Names in a double-byte OEM code page whose second byte is 0x5C, kept whole under 932 and 936.
add_test(NAME wine.double_byte_names
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/double_byte_names_check $<TARGET_FILE:tiksweep>
          ${TIKSWEEP_WINE_PREFIX} ${TIKSWEEP_WINE})
set_tests_properties(wine.double_byte_names PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 120 SKIP_RETURN_CODE 77)
