# The Windows package: tiksweep-VERSION-win64.zip, with tiksweep.exe and three texts a Windows
# operator can open in Notepad, all at the top of the archive's one folder: README.txt (a short
# guide to the Windows program), tiksweep.txt (the manual, rendered as plain text with the
# Windows build's differences and without hyphenation) and LICENSE.txt, each with CR LF line
# ends. The manual is rendered on the build machine with groff. The program carries a version
# resource with its name, version and licence.
#
# With SOURCE_DATE_EPOCH set, CPack dates every entry by it and the strip that CPack runs dates
# the program's header by it, so two builds of one commit give the same ZIP. Without it, both
# take the time of packing. CMake before 4.3 also writes the user and group ids of whoever packs
# into each entry: the same bytes need the same user (CI packs as root).

enable_language(RC)
set(TIKSWEEP_VERSION_RESOURCE ${PROJECT_BINARY_DIR}/tiksweep.rc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tiksweep.rc.in ${TIKSWEEP_VERSION_RESOURCE}
               @ONLY)
target_sources(tiksweep PRIVATE ${TIKSWEEP_VERSION_RESOURCE})

set(TIKSWEEP_PACKAGE_TEXTS ${PROJECT_BINARY_DIR}/package-texts)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
               ${TIKSWEEP_PACKAGE_TEXTS}/README.txt @ONLY NEWLINE_STYLE CRLF)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  # The licence holds no @ sign to be filled in; it is only given CR LF line ends.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${TIKSWEEP_PACKAGE_TEXTS}/LICENSE.txt @ONLY
                 NEWLINE_STYLE CRLF)
endif()

find_program(TIKSWEEP_GROFF groff REQUIRED)
set(TIKSWEEP_MANUAL_LF ${PROJECT_BINARY_DIR}/tiksweep-manual-lf.txt)
set(TIKSWEEP_MANUAL_TEXT ${TIKSWEEP_PACKAGE_TEXTS}/tiksweep.txt)
add_custom_command(
  OUTPUT ${TIKSWEEP_MANUAL_TEXT}
  # Plain ASCII without a backspace: no overstriking for bold, underlining or the bullets. W=1
  # gives the Windows build's text where the two builds differ; HY=0 breaks no word in two.
  COMMAND ${TIKSWEEP_GROFF} -man -Tascii -rW=1 -rHY=0 -P-c -P-b -P-u -P-o
          ${PROJECT_SOURCE_DIR}/man/tiksweep.1 > ${TIKSWEEP_MANUAL_LF}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${TIKSWEEP_MANUAL_LF} -DOUTPUT=${TIKSWEEP_MANUAL_TEXT}
          -P ${PROJECT_SOURCE_DIR}/cmake/crlf-text.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/man/tiksweep.1 ${PROJECT_SOURCE_DIR}/cmake/crlf-text.cmake
  COMMENT "Rendering the manual as plain text for Windows"
  VERBATIM)
add_custom_target(tiksweep_manual_text ALL DEPENDS ${TIKSWEEP_MANUAL_TEXT})

install(FILES ${TIKSWEEP_MANUAL_TEXT} ${TIKSWEEP_PACKAGE_TEXTS}/README.txt DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${TIKSWEEP_PACKAGE_TEXTS}/LICENSE.txt DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tiksweep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tiksweep Developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete the orphaned TIC files of a mailer's outbound queue")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME tiksweep-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/windows_package_times.cmake)

include(CPack)
