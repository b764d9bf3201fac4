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

# libFuzzer targets (fuzz/): the core is built with coverage instrumentation
# and the same sanitizers as the fuzzers that link it.
option(INSTALLER_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
if(INSTALLER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "INSTALLER_FUZZ needs clang++ (libFuzzer): "
                        "-DCMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(installer_settings INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(installer_settings INTERFACE -fsanitize=address,undefined)
endif()
