# cmake --install: mkmedium into bin/, the installer into libexec/ (never a
# directory on PATH: its name is that of the system's install(1)), and the
# manual pages. mkmedium finds the installer by the path from its own
# directory, installed or in the build tree.
set(INSTALLER_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/install-medium)
file(RELATIVE_PATH MKMEDIUM_INSTALLED_INSTALLER
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${INSTALLER_LIBEXEC_DIR}/install)
file(RELATIVE_PATH MKMEDIUM_BUILT_INSTALLER ${CMAKE_BINARY_DIR} ${SAMPLE_MEDIUM_DIR}/install)
target_compile_definitions(authoring_core PRIVATE
  MKMEDIUM_INSTALLED_INSTALLER="${MKMEDIUM_INSTALLED_INSTALLER}"
  MKMEDIUM_BUILT_INSTALLER="${MKMEDIUM_BUILT_INSTALLER}")

install(TARGETS mkmedium RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS installer RUNTIME DESTINATION ${INSTALLER_LIBEXEC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/mkmedium.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/doc/install-medium.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
