# Installs the manual beside the binary and describes the Debian package that `cpack -G DEB`
# builds from the install tree. The package's dependencies are not listed here: dpkg-shlibdeps
# (from dpkg-dev) computes them from the libraries the installed binary links against.

install(FILES ${PROJECT_SOURCE_DIR}/man/tiksweep.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tiksweep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tiksweep Developers")
set(CPACK_PACKAGE_CONTACT "Tiksweep Developers <tiksweep@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete the orphaned TIC files of a mailer's outbound queue")
set(CPACK_PACKAGE_DESCRIPTION
  "Started in a mailer's outbound queue directory, tiksweep collects every TIC
file name that the queue files mention into a keep list, then deletes every
TIC file that the keep list does not name. It shows its progress on a
full-screen text display, or as plain lines when its output is redirected.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The architecture is left unset so that CPack asks dpkg for the build machine's own.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
