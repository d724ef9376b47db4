# The program's bytes depend on its sources and the toolchain, not on where or when the build
# is made: two builds of one commit in two directories give the same program.
#
# The compiler writes paths into the program: the names of the sources, which a report's
# location is taken from (__builtin_FILE), and the debug information's file names and working
# directories. Each is written relative instead: the source tree as ".", the build tree as
# "build", whatever they are called on this machine, so a debugger started in the source tree
# still finds the files. A report's location keeps only a source's base name, which this leaves
# as it is. The build tree may lie inside the source tree; the compiler takes the last map that
# matches, so the build tree's comes second.
#
# Each flag is used only where the toolchain takes it, as in cmake/hardening.cmake.

include(CheckCXXCompilerFlag)

check_cxx_compiler_flag(-ffile-prefix-map=/old=/new TIKSWEEP_HAS_FILE_PREFIX_MAP)
if(TIKSWEEP_HAS_FILE_PREFIX_MAP)
  set(tiksweep_prefix_maps -ffile-prefix-map)
else()
  # A compiler without the one flag may still have the two it stands for.
  set(tiksweep_prefix_maps)
  check_cxx_compiler_flag(-fmacro-prefix-map=/old=/new TIKSWEEP_HAS_MACRO_PREFIX_MAP)
  if(TIKSWEEP_HAS_MACRO_PREFIX_MAP)
    list(APPEND tiksweep_prefix_maps -fmacro-prefix-map)
  endif()
  check_cxx_compiler_flag(-fdebug-prefix-map=/old=/new TIKSWEEP_HAS_DEBUG_PREFIX_MAP)
  if(TIKSWEEP_HAS_DEBUG_PREFIX_MAP)
    list(APPEND tiksweep_prefix_maps -fdebug-prefix-map)
  endif()
endif()
foreach(flag IN LISTS tiksweep_prefix_maps)
  add_compile_options(${flag}=${PROJECT_SOURCE_DIR}=. ${flag}=${PROJECT_BINARY_DIR}=build)
endforeach()
unset(tiksweep_prefix_maps)

# A Windows program's header holds the time of its link, which made every build differ. The
# field is left zero: nothing here needs it, as the program binds no import to a DLL's date and
# its debug information is in the file itself.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:--no-insert-timestamp" TIKSWEEP_HAS_NO_INSERT_TIMESTAMP)
  if(TIKSWEEP_HAS_NO_INSERT_TIMESTAMP)
    add_link_options("LINKER:--no-insert-timestamp")
  endif()
endif()
