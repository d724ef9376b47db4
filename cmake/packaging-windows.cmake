# The Windows package: tiksweep-VERSION-win64.zip, with tiksweep.exe, the README, the LICENSE
# when there is one, and the manual as plain text (a Windows machine has no man), all at the
# top of the archive's one folder. The manual is rendered on the build machine with groff.
# The program carries a version resource with its name, version and licence.

enable_language(RC)
set(TIKSWEEP_VERSION_RESOURCE ${PROJECT_BINARY_DIR}/tiksweep.rc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tiksweep.rc.in ${TIKSWEEP_VERSION_RESOURCE}
               @ONLY)
target_sources(tiksweep PRIVATE ${TIKSWEEP_VERSION_RESOURCE})

find_program(TIKSWEEP_GROFF groff REQUIRED)
set(TIKSWEEP_MANUAL_TEXT ${PROJECT_BINARY_DIR}/tiksweep.txt)
add_custom_command(
  OUTPUT ${TIKSWEEP_MANUAL_TEXT}
  # Plain ASCII without a backspace: no overstriking for bold, underlining or the bullets.
  COMMAND ${TIKSWEEP_GROFF} -man -Tascii -P-c -P-b -P-u -P-o ${PROJECT_SOURCE_DIR}/man/tiksweep.1
          > ${TIKSWEEP_MANUAL_TEXT}
  DEPENDS ${PROJECT_SOURCE_DIR}/man/tiksweep.1
  COMMENT "Rendering the manual as plain text"
  VERBATIM)
add_custom_target(tiksweep_manual_text ALL DEPENDS ${TIKSWEEP_MANUAL_TEXT})

install(FILES ${TIKSWEEP_MANUAL_TEXT} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tiksweep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tiksweep Developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete the orphaned TIC files of a mailer's outbound queue")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME tiksweep-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)

include(CPack)
