# The manual pages: scdoc sources in docs/man/, turned into roff and
# gzipped at build time, installed into man6 with the games.
find_program(SCDOC scdoc)
find_program(GZIP gzip)
set(PARROTONE_MAN_PAGES parrotone.6 parrotone-host.6 parrotone-scores.6 parrotone-league.6)

if(NOT SCDOC OR NOT GZIP)
  message(WARNING "scdoc or gzip not found: the manual pages are not built (scripts/setup.sh installs scdoc)")
  return()
endif()

set(man_outputs)
foreach(page ${PARROTONE_MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.scd)
  set(roff ${CMAKE_BINARY_DIR}/man/${page})
  add_custom_command(OUTPUT ${roff} ${roff}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "\"$1\" < \"$2\" > \"$3\" && \"$4\" -9 -n -c \"$3\" > \"$3.gz\"" scdoc
            ${SCDOC} ${source} ${roff} ${GZIP}
    DEPENDS ${source}
    COMMENT "Manual page ${page}"
    VERBATIM)
  list(APPEND man_outputs ${roff} ${roff}.gz)
  install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
add_custom_target(manpages ALL DEPENDS ${man_outputs})
