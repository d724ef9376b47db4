# Installs the manual beside the binary and describes the Debian package that `cpack -G DEB`
# builds from the install tree. The package's dependencies are not listed here: dpkg-shlibdeps
# (from dpkg-dev) computes them from the libraries the installed binary links against. What only
# a Debian package carries (the compressed manual, the copyright file, the Debian changelog) is
# added to the staged tree by cmake/debian_layout.cmake, so `cmake --install` stays plain.
#
# With SOURCE_DATE_EPOCH set, CPack dates every file of the package and the package's own
# members by it; as cmake/debian_layout.cmake compresses without time stamps and fixes every
# mode, two builds of one commit then give the same .deb. Without it, the dates are the time of
# packing. The modes of the package's own members (debian-binary and its two archives) are
# what the umask of packing leaves, which dpkg ignores; the same bytes need the same umask, and
# .ci/package-check packs under 0022 as dpkg-buildpackage does.

install(FILES ${PROJECT_SOURCE_DIR}/man/tiksweep.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tiksweep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tiksweep Developers")
# A placeholder on a reserved domain (example.org): replace it with the address of whoever
# publishes the package, here and in the trailer line of packaging/changelog.Debian.
set(CPACK_PACKAGE_CONTACT "Tiksweep Developers <noreply@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete the orphaned TIC files of a mailer's outbound queue")
set(CPACK_PACKAGE_DESCRIPTION
  "Started in a mailer's outbound queue directory, tiksweep collects every TIC
file name that the queue files mention into a keep list, then deletes every
TIC file that the keep list does not name. It shows its progress on a
full-screen text display, or as plain lines when its output is redirected.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The Debian revision of this upstream version; it must match the newest entry of
# packaging/changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The architecture is left unset so that CPack asks dpkg for the build machine's own.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

find_program(TIKSWEEP_GZIP gzip)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_layout.cmake)
set(CPACK_TIKSWEEP_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TIKSWEEP_GZIP ${TIKSWEEP_GZIP})
set(CPACK_TIKSWEEP_STRIP ${CMAKE_STRIP})
set(CPACK_TIKSWEEP_PROGRAM ${CMAKE_INSTALL_BINDIR}/tiksweep)
set(CPACK_TIKSWEEP_MANUAL ${CMAKE_INSTALL_MANDIR}/man1/tiksweep.1)
set(CPACK_TIKSWEEP_DOCDIR share/doc/${CPACK_PACKAGE_NAME})

include(CPack)
