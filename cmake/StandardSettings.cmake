# Warnings and sanitizers, in one place.
add_library(installer_settings INTERFACE)
target_compile_options(installer_settings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
# GCC 12 reports false overlaps in std::string assignments at -O2 (GCC bug
# 105329); the warning says nothing about this code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(installer_settings INTERFACE -Wno-restrict)
endif()

option(INSTALLER_WERROR "Treat warnings as errors" OFF)
if(INSTALLER_WERROR)
  target_compile_options(installer_settings INTERFACE -Werror)
endif()

option(INSTALLER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(INSTALLER_SANITIZE)
  target_compile_options(installer_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(installer_settings INTERFACE -fsanitize=address,undefined)
endif()
