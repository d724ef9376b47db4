# Hardening for the builds that are shipped (Release, RelWithDebInfo, MinSizeRel): fortified
# libc calls, stack protection, stack clash protection, control-flow protection, and a read-only
# relocation table resolved at start. Debug builds are left alone: fortification needs
# optimisation and only warns without it.
#
# Each flag is used only where the toolchain takes it, so another compiler or a cross build for
# Windows configures all the same, just without what it cannot do.

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

# The sanitizers intercept the same libc calls that fortification replaces, and report through
# their own checks what the stack protector would catch; their build gets none of this.
if(TIKSWEEP_SANITIZE)
  return()
endif()

set(tiksweep_shipped_configs "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

check_cxx_compiler_flag(-fstack-protector-strong TIKSWEEP_HAS_STACK_PROTECTOR_STRONG)
if(TIKSWEEP_HAS_STACK_PROTECTOR_STRONG)
  add_compile_options("$<${tiksweep_shipped_configs}:-fstack-protector-strong>")
  # At the link too: where the C library lacks the guard's functions (MinGW), the compiler
  # driver then brings the library that has them (libssp).
  add_link_options("$<${tiksweep_shipped_configs}:-fstack-protector-strong>")
endif()

# A frame larger than a page is touched page by page as it grows, so it cannot leap over the
# guard page below the stack into other memory. The probe compiles such a frame: MinGW-w64's
# GCC 12 takes the flag and then fails with an internal compiler error on the first one (Windows
# probes a large frame on its own anyway). A target that cannot do it only warns.
set(CMAKE_REQUIRED_FLAGS "-O2 -fstack-clash-protection")
check_cxx_source_compiles([[
  int main(int argc, char**) {
    volatile char frame[16384];
    frame[argc] = 1;
    return frame[argc * 2];
  }]] TIKSWEEP_HAS_STACK_CLASH_PROTECTION FAIL_REGEX "not supported")
unset(CMAKE_REQUIRED_FLAGS)
if(TIKSWEEP_HAS_STACK_CLASH_PROTECTION)
  add_compile_options("$<${tiksweep_shipped_configs}:-fstack-clash-protection>")
endif()

# Fortification is a C library feature, not a compiler flag: the probe has to link a fortified
# call. Its length is unknown when compiling, so the compiler emits the checked call
# (__memcpy_chk), which some C libraries do not have without another library (MinGW's needs
# libssp). Some toolchains define _FORTIFY_SOURCE already, at another level; it is undefined
# first so that the level is this one and the compiler does not warn about a redefinition.
set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2")
check_cxx_source_compiles([[
  #include <cstring>
  int main(int argc, char** argv) {
    char buffer[8];
    std::memcpy(buffer, argv[0], static_cast<unsigned>(argc));
    return buffer[0];
  }]] TIKSWEEP_HAS_FORTIFY_SOURCE)
unset(CMAKE_REQUIRED_FLAGS)
if(TIKSWEEP_HAS_FORTIFY_SOURCE)
  add_compile_options("$<${tiksweep_shipped_configs}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

# RELRO and immediate binding are ELF features. A linker for another format may accept -z and
# only warn that it ignores it, so the format is checked before the linker is asked.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" TIKSWEEP_HAS_RELRO_NOW)
  if(TIKSWEEP_HAS_RELRO_NOW)
    add_link_options("$<${tiksweep_shipped_configs}:LINKER:-z,relro,-z,now>")
  endif()
endif()

# Control-flow protection marks every target of an indirect branch and asks for the shadow
# stack. The program's ELF note claims both only if every object linked into it does: where the
# C library's start files carry no such note (Debian 12's do not), the program has the marked
# code without the claim, and the loader turns nothing on until the C library is rebuilt so.
# Windows has no use for the branch marks, so a PE program is not given them.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  check_cxx_compiler_flag(-fcf-protection TIKSWEEP_HAS_CF_PROTECTION)
  if(TIKSWEEP_HAS_CF_PROTECTION)
    add_compile_options("$<${tiksweep_shipped_configs}:-fcf-protection>")
  endif()
endif()

unset(tiksweep_shipped_configs)
