# The sample medium beside the program: the table of contents and plain tar
# archives; a second medium carries the same archives gzip-compressed.
set(SAMPLE_DIR ${CMAKE_SOURCE_DIR}/sample)
file(GLOB_RECURSE SAMPLE_STAGING CONFIGURE_DEPENDS ${SAMPLE_DIR}/staging/*)
add_custom_command(
  OUTPUT ${SAMPLE_MEDIUM_DIR}/01.toc ${CMAKE_BINARY_DIR}/medium-gzip/01.toc
  COMMAND sh ${SAMPLE_DIR}/make_medium.sh ${SAMPLE_DIR}/01.toc ${SAMPLE_DIR}/staging ${SAMPLE_MEDIUM_DIR}
  COMMAND sh ${SAMPLE_DIR}/make_medium.sh ${SAMPLE_DIR}/01.toc ${SAMPLE_DIR}/staging ${CMAKE_BINARY_DIR}/medium-gzip gzip
  DEPENDS ${SAMPLE_DIR}/01.toc ${SAMPLE_DIR}/make_medium.sh ${SAMPLE_STAGING}
  COMMENT "Writing the sample media")
add_custom_target(sample_medium ALL DEPENDS ${SAMPLE_MEDIUM_DIR}/01.toc)
