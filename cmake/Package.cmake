# The Debian package of the tools, made from the install rules by CPack:
#   cpack -G DEB --config build/CPackConfig.cmake -B build/deb
# It installs under /usr what cmake --install does under a prefix: mkmedium
# and checkmedium in /usr/bin, the installer in /usr/libexec/install-medium
# (off PATH), the compressed manual pages, and in
# /usr/share/doc/install-medium the copyright (Debian's machine-readable
# format, Apache-2.0, as LICENSE) and the changelog. The libraries the
# tools link are found by dpkg-shlibdeps (dpkg-dev).
set(INSTALLER_PACKAGE_MAINTAINER "install maintainers <maintainers@install.invalid>"
    CACHE STRING "The Debian package's maintainer, \"Name <address>\"")
set(INSTALLER_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${INSTALLER_PACKAGE_NAME})

configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in
               ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
installer_gzip(${CMAKE_BINARY_DIR}/packaging/changelog
               ${CMAKE_BINARY_DIR}/packaging/doc/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
              ${CMAKE_BINARY_DIR}/packaging/doc/changelog.gz
        DESTINATION ${INSTALLER_PACKAGE_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${INSTALLER_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The install authors")
set(CPACK_PACKAGE_CONTACT "${INSTALLER_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "line-oriented installer for distribution media, and its authoring tools")
set(CPACK_PACKAGE_DESCRIPTION
    "install is an interactive, line-oriented installer that loads, verifies and
removes the packages of a distribution medium (a CD-ROM, or a directory
copied from one): tar archives, plain or gzip-compressed, beside a
fixed-column table of contents. It asks its questions on standard output
and reads one answer per line from standard input, so a script or a
configuration management tool can drive it.
.
This package holds the tools for vendors and administrators: mkmedium
writes a medium (and an ISO 9660 image of it, with xorriso) from a short
manifest and a tree of files, optionally signing its checksum list with
gpg; checkmedium checks a medium, or an installed tree against one. The
installer itself is kept in /usr/libexec/install-medium, off PATH (the
system's install command keeps its name), and mkmedium copies it onto
every medium it writes.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${INSTALLER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# mkmedium writes archives with /bin/tar (--verbatim-files-from came with
# 1.29) and gzip, or pigz where it is installed; checkmedium and the
# installer check signatures with gpgv; mkmedium signs with gpg and writes
# images with xorriso.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tar (>= 1.29), gzip (>= 1.6), gpgv")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pigz")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnupg, xorriso")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
