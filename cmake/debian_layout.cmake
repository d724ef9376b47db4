# Run by CPack between its staging install and the making of the .deb: turns the installed tree
# into what Debian's policy asks of a package, without changing what `cmake --install` gives.
#   - the program without the compiler's .comment section, which CPack's strip leaves in;
#   - the manual compressed, as man expects it in a package;
#   - /usr/share/doc/tiksweep/copyright in the machine-readable format, made from LICENSE so the
#     two never tell different stories;
#   - /usr/share/doc/tiksweep/changelog.Debian.gz from packaging/changelog.Debian;
#   - the examples for a systemd timer and for logrotate under /usr/share/doc/tiksweep/examples;
#   - the package's lintian overrides, packaging/lintian-overrides, each with its reason;
#   - every mode as Debian's policy has it (directories 755, the program 755, the rest 644),
#     whatever the umask of the build and the modes of the checked-out files were.
# Everything is compressed with gzip -9n: best compression, and no file name or time stamp in the
# header, so the same sources give the same bytes.
#
# Reads the CPACK_TIKSWEEP_* settings that cmake/packaging.cmake writes into CPackConfig.cmake.

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "the staging install is not in ${root}")
endif()

function(gzip_reproducibly source target)
  execute_process(
    COMMAND "${CPACK_TIKSWEEP_GZIP}" -9n --stdout "${source}"
    OUTPUT_FILE "${target}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source}: ${status}")
  endif()
endfunction()

execute_process(
  COMMAND "${CPACK_TIKSWEEP_STRIP}" --remove-section=.comment "${root}/${CPACK_TIKSWEEP_PROGRAM}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "strip could not remove .comment from ${CPACK_TIKSWEEP_PROGRAM}: ${status}")
endif()

set(manual "${root}/${CPACK_TIKSWEEP_MANUAL}")
if(NOT EXISTS "${manual}")
  message(FATAL_ERROR "the staging install holds no manual at ${manual}")
endif()
gzip_reproducibly("${manual}" "${manual}.gz")
file(REMOVE "${manual}")

set(doc "${root}/${CPACK_TIKSWEEP_DOCDIR}")
file(MAKE_DIRECTORY "${doc}")
gzip_reproducibly("${CPACK_TIKSWEEP_SOURCE_DIR}/packaging/changelog.Debian"
                  "${doc}/changelog.Debian.gz")

# LICENSE is a title, the copyright line and the licence text, each followed by an empty line.
file(READ "${CPACK_TIKSWEEP_SOURCE_DIR}/LICENSE" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE does not have the copyright line and the text where expected")
endif()
set(holders "${CMAKE_MATCH_1}")
# In a field of the copyright file every line of the text is indented, and an empty line is " .".
string(REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE "${doc}/copyright" "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${holders}
License: Expat
 ${text}
")

# Examples for the scheduler and the log's rotation, where Debian keeps a package's examples.
file(MAKE_DIRECTORY "${doc}/examples")
foreach(example systemd/tiksweep.service systemd/tiksweep.timer logrotate/tiksweep)
  get_filename_component(name "${example}" NAME)
  if(example MATCHES "^logrotate/")
    set(name "tiksweep.logrotate")
  endif()
  file(COPY_FILE "${CPACK_TIKSWEEP_SOURCE_DIR}/examples/${example}" "${doc}/examples/${name}")
endforeach()

set(overrides "${root}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_TIKSWEEP_SOURCE_DIR}/packaging/lintian-overrides"
     "${overrides}/${CPACK_PACKAGE_NAME}")

# The staged tree's modes come from the umask of whoever built it, and a copied file keeps the
# mode of its source in the checkout; the package must not carry either.
set(plain_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(executable_mode ${plain_mode} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(CHMOD_RECURSE "${root}" FILE_PERMISSIONS ${plain_mode}
     DIRECTORY_PERMISSIONS ${executable_mode})
file(CHMOD "${root}/${CPACK_TIKSWEEP_PROGRAM}" PERMISSIONS ${executable_mode})
