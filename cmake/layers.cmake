# One library per subsystem, and the rule that keeps the arrows pointing down.
#
# Every subsystem's headers are reached as "<subsystem>/<header>.h". A subsystem library puts
# on its include path only a directory of its own that holds one link, named after it, to its
# source folder; a library that links it (PUBLIC) sees that directory too. So a library sees
# exactly its own headers and those of the layers below it, and an include of a higher layer
# fails to compile ("No such file or directory") instead of quietly working.

# tiksweep_subsystem(NAME <subsystem> SOURCES <files...> [LINKS <targets...>])
# Makes the static library tiksweep_<subsystem> from src/<subsystem>/<files>.
function(tiksweep_subsystem)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME" "SOURCES;LINKS")
  set(target tiksweep_${ARG_NAME})
  set(view ${PROJECT_BINARY_DIR}/layers/${ARG_NAME})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${ARG_NAME} ${view}/${ARG_NAME} SYMBOLIC)
  list(TRANSFORM ARG_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/${ARG_NAME}/)
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${view})
  if(ARG_LINKS)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  endif()
endfunction()
