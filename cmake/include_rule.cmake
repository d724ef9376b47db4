# The include rule, checked over the sources as text: run as
#   cmake -DSOURCE_DIR=<folder holding the subsystems> -P cmake/include_rule.cmake
# Fails, naming every offending line, when a quoted include
#   - holds "..": a path relative to the including file reaches another subsystem's files
#     without the build seeing it (the library include paths cannot stop it);
#   - names a subsystem ("<subsystem>/<header>.h") of a higher layer, or a sibling of the same
#     height: the arrows point down only.
# The build refuses the second kind too; this check also holds for a header that nothing
# compiles yet.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

file(REAL_PATH ${SOURCE_DIR} SOURCE_DIR)

# Each subsystem's height; a file may include its own subsystem and any lower one.
set(height_platform 0)
set(height_fileservices 1)
set(height_console 1)
set(height_runfiles 2)
set(height_run 3)
set(height_app 4)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(offences)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" subsystem ${source})
  if(NOT DEFINED height_${subsystem})
    list(APPEND offences "${source}: not in a known subsystem")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" target "${line}")
    if(target MATCHES "\\.\\.")
      list(APPEND offences "${source}: ${line}: no '..' in an include")
      continue()
    endif()
    if(NOT target MATCHES "/")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" included ${target})
    if(included STREQUAL subsystem)
      continue()
    endif()
    if(NOT DEFINED height_${included})
      list(APPEND offences "${source}: ${line}: no subsystem '${included}'")
    elseif(NOT height_${included} LESS height_${subsystem})
      list(APPEND offences "${source}: ${line}: ${subsystem} may not include ${included}")
    endif()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "The include rule is broken:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files keep the include rule")
