# Files shipped gzip-compressed (manual pages, the package's changelog), as
# Debian wants them: the best compression and no name or time stamp in the
# header, so that the same source always gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)

# installer_gzip(SOURCE OUTPUT): OUTPUT (ending in .gz) made from SOURCE at
# build time, by the `all` target.
function(installer_gzip source output)
  string(REGEX REPLACE "\\.gz$" "" plain "${output}")
  get_filename_component(name "${output}" NAME)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
                     COMMAND ${GZIP_PROGRAM} -9 --no-name --force ${plain}
                     DEPENDS ${source}
                     COMMENT "Compressing ${name}"
                     VERBATIM)
  add_custom_target(gzip_${name} ALL DEPENDS ${output})
endfunction()

# installer_manual_page(PAGE): doc/PAGE (mkmedium.1, install-medium.8),
# compressed, into the section its name ends in.
function(installer_manual_page page)
  string(REGEX MATCH "[0-9]$" section "${page}")
  set(gzipped ${CMAKE_BINARY_DIR}/man/${page}.gz)
  installer_gzip(${CMAKE_SOURCE_DIR}/doc/${page} ${gzipped})
  install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
