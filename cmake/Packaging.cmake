# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack's DEB generator from what the install rules put under
# /usr (scripts/package.sh). dpkg-shlibdeps finds its dependencies, so they name Debian's own
# packages of the libraries the programs link.

# The day of PENNAROW_RELEASE_DATE, as a changelog writes it.
string(TIMESTAMP PENNAROW_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pennarow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pennarow developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PENNAROW_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PENNAROW_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "editor for the info block of ZQ3 track files
Pennarow shows the info block of a ZQ3 racing-game track file, the text
header that names the track and holds its race settings, in one window, and
writes the edited fields back into the header alone.
.
Track files open from the window's own lists, from the file manager or by
dropping them onto the window. After each save the track is handed to the
game's checker, Check.exe, when one is installed.")

# The files Debian's policy asks of every package, in /usr/share/doc/pennarow.
set(debian_doc ${CMAKE_BINARY_DIR}/debian-doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/templates/debian-changelog.in ${debian_doc}/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${debian_doc}/changelog.gz
  COMMAND sh -c "gzip -9n -c changelog > changelog.gz"
  DEPENDS ${debian_doc}/changelog
  WORKING_DIRECTORY ${debian_doc}
  VERBATIM)
add_custom_target(pennarow_debian_changelog ALL DEPENDS ${debian_doc}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/templates/debian-copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pennarow RENAME copyright)
install(FILES ${debian_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pennarow)

include(CPack)
