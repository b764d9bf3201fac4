# The installer travels on the medium to machines other than the one it was
# built on: the C++ runtime and libgcc are linked in, so that it needs the C
# library alone, and the copy for the medium is stripped. The sanitizer and
# fuzzing builds keep the shared runtimes their own libraries need.
if(NOT INSTALLER_SANITIZE AND NOT INSTALLER_FUZZ)
  target_link_options(installer PRIVATE -static-libstdc++ -static-libgcc)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_link_options(installer PRIVATE -s)
  endif()
  set(INSTALLER_PORTABLE ON)
else()
  set(INSTALLER_PORTABLE OFF)
endif()
