# checkmedium, the tool that checks a medium (and an installed tree against
# it); its library is src/checking/.
include(GNUInstallDirs)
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
installer_manual_page(checkmedium.1)
