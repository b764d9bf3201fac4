# checkmedium, the tool that checks a medium (and an installed tree against
# it), and the SHA-256 checksums that it and mkmedium compute in the
# process (with nettle, which libarchive itself uses).
include(GNUInstallDirs)
find_package(LibArchive REQUIRED)
find_path(NETTLE_INCLUDE_DIR nettle/sha2.h REQUIRED)
find_library(NETTLE_LIBRARY nettle REQUIRED)

add_library(medium_checksums STATIC ${CMAKE_SOURCE_DIR}/src/checking/sha256.cpp)
target_include_directories(medium_checksums PUBLIC ${CMAKE_SOURCE_DIR}/src ${NETTLE_INCLUDE_DIR})
target_link_libraries(medium_checksums PUBLIC installer_settings ${NETTLE_LIBRARY})
target_link_libraries(authoring_core PUBLIC medium_checksums)

file(GLOB CHECKING_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/checking/*.cpp)
list(REMOVE_ITEM CHECKING_SOURCES ${CMAKE_SOURCE_DIR}/src/checking/checkmedium_main.cpp
     ${CMAKE_SOURCE_DIR}/src/checking/sha256.cpp)
add_library(checking_core STATIC ${CHECKING_SOURCES})
target_link_libraries(checking_core PUBLIC installer_core medium_checksums LibArchive::LibArchive)
if(PROJECT_VERSION)
  set(CHECKMEDIUM_VERSION ${PROJECT_VERSION})
else()
  set(CHECKMEDIUM_VERSION 1.0)
endif()
target_compile_definitions(checking_core PRIVATE CHECKMEDIUM_VERSION="${CHECKMEDIUM_VERSION}")

add_executable(checkmedium ${CMAKE_SOURCE_DIR}/src/checking/checkmedium_main.cpp)
target_link_libraries(checkmedium PRIVATE checking_core)
set_target_properties(checkmedium PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
install(TARGETS checkmedium RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/checkmedium.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
