# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix), and
# runs what it builds under Wine (wine, wine64), so CTest can run the Windows tests on Linux.
#
# The posix-threads flavour of the compiler is taken because its C++ runtime has std::thread
# and friends; with -static that runtime (and winpthread) goes into the executable, so
# tiksweep.exe needs no DLL beyond those every Windows system has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIKSWEEP_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIKSWEEP_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIKSWEEP_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TIKSWEEP_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree only; programs (wine, groff) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TIKSWEEP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine in a prefix of the build tree's own, so no user's Wine setup is read or changed, with
# its diagnostics off (they would mix with the programs' output). No display is needed: the
# programs are console programs.
find_program(TIKSWEEP_WINE NAMES wine REQUIRED)
set(TIKSWEEP_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${TIKSWEEP_WINE_PREFIX} WINEDEBUG=-all
    ${TIKSWEEP_WINE})
