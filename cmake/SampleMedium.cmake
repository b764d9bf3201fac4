# The sample medium beside the program, written by mkmedium from
# sample/sample.manifest and the files of sample/staging: the table of
# contents and plain tar archives; a second medium carries the same archives
# gzip-compressed. Both carry the installer and the message translation
# files sample/*.nls.
set(SAMPLE_DIR ${CMAKE_SOURCE_DIR}/sample)
file(GLOB_RECURSE SAMPLE_STAGING CONFIGURE_DEPENDS ${SAMPLE_DIR}/staging/*)
file(GLOB SAMPLE_TRANSLATIONS CONFIGURE_DEPENDS ${SAMPLE_DIR}/*.nls)
set(SAMPLE_ADD --installer=$<TARGET_FILE:installer>)
foreach(translation IN LISTS SAMPLE_TRANSLATIONS)
  list(APPEND SAMPLE_ADD --add=${translation})
endforeach()
add_custom_command(
  OUTPUT ${SAMPLE_MEDIUM_DIR}/01.toc ${CMAKE_BINARY_DIR}/medium-gzip/01.toc
  COMMAND mkmedium ${SAMPLE_ADD} ${SAMPLE_DIR}/sample.manifest ${SAMPLE_DIR}/staging
          ${SAMPLE_MEDIUM_DIR}
  COMMAND mkmedium --gzip=tar.z ${SAMPLE_ADD} ${SAMPLE_DIR}/sample.manifest
          ${SAMPLE_DIR}/staging ${CMAKE_BINARY_DIR}/medium-gzip
  # The plain medium's installer is the built one, which mkmedium copies
  # over itself: the tables of contents are made newer than it, or every
  # build (and every cpack) would write the media again.
  COMMAND ${CMAKE_COMMAND} -E touch ${SAMPLE_MEDIUM_DIR}/01.toc
          ${CMAKE_BINARY_DIR}/medium-gzip/01.toc
  DEPENDS mkmedium installer ${SAMPLE_DIR}/sample.manifest ${SAMPLE_STAGING} ${SAMPLE_TRANSLATIONS}
  COMMENT "Writing the sample media")
add_custom_target(sample_medium ALL DEPENDS ${SAMPLE_MEDIUM_DIR}/01.toc)
