# cmake --install (and the Debian package, cmake/Package.cmake): mkmedium
# into bin/, the installer into libexec/install-medium/ (never a directory on
# PATH: its name is that of the system's install(1)) and the manual pages,
# compressed; Package.cmake adds the copyright and the changelog.
# mkmedium finds the installer by the path from its own directory, installed
# (under any prefix) or in the build tree.
include(cmake/Gzip.cmake)
# Directories made on the way are 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(INSTALLER_PACKAGE_NAME install-medium)
set(INSTALLER_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/${INSTALLER_PACKAGE_NAME})
file(RELATIVE_PATH MKMEDIUM_INSTALLED_INSTALLER
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${INSTALLER_LIBEXEC_DIR}/install)
file(RELATIVE_PATH MKMEDIUM_BUILT_INSTALLER ${CMAKE_BINARY_DIR} ${SAMPLE_MEDIUM_DIR}/install)
target_compile_definitions(authoring_core PRIVATE
  MKMEDIUM_INSTALLED_INSTALLER="${MKMEDIUM_INSTALLED_INSTALLER}"
  MKMEDIUM_BUILT_INSTALLER="${MKMEDIUM_BUILT_INSTALLER}")

install(TARGETS mkmedium RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS installer RUNTIME DESTINATION ${INSTALLER_LIBEXEC_DIR})
installer_manual_page(mkmedium.1)
installer_manual_page(install-medium.8)
