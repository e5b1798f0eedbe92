# What `cmake --install` puts where, and the .deb that CPack makes of it.
install(TARGETS parrotone parrotone-host parrotone-scores parrotone-league RUNTIME DESTINATION ${PARROTONE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/SETUP.md ${CMAKE_SOURCE_DIR}/docs/LEAGUE.md
              ${CMAKE_SOURCE_DIR}/docs/DESIGN.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures, at the same place relative to it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The samples' scripts are run as they are.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/parrotone/examples
        PATTERN "*.in" EXCLUDE
        PATTERN "*.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
        PATTERN "run-parrotone" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${CMAKE_SOURCE_DIR}/config/local.cfg DESTINATION ${CMAKE_INSTALL_DATADIR}/parrotone/examples)
# The systemd unit names the programs where this install puts them: it is
# made when installing, under the prefix of that install (cmake --install
# --prefix, or /usr for the .deb).
set(unit_template ${CMAKE_SOURCE_DIR}/examples/systemd/parrotone-host.service.in)
set(unit_made ${CMAKE_BINARY_DIR}/install-unit/parrotone-host.service)
install(CODE "
  set(PARROTONE_PROGRAM_DIR \"${PARROTONE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${PARROTONE_PROGRAM_DIR}\")
    set(PARROTONE_PROGRAM_DIR \"\${CMAKE_INSTALL_PREFIX}/\${PARROTONE_PROGRAM_DIR}\")
  endif()
  configure_file(\"${unit_template}\" \"${unit_made}\" @ONLY)
")
install(FILES ${unit_made} DESTINATION ${CMAKE_INSTALL_DATADIR}/parrotone/examples/systemd)

# The package's copyright (Debian's machine-readable format) and changelog.
set(PARROTONE_MAINTAINER "Parrotone maintainers <maintainers@parrotone.example>"
    CACHE STRING "The .deb's Maintainer, and the signer of its changelog")
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${CMAKE_SOURCE_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9 -n -f -k ${CMAKE_BINARY_DIR}/debian/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parrotone)
set(CPACK_PACKAGE_VENDOR "Parrotone")
set(CPACK_PACKAGE_CONTACT "${PARROTONE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sequence-memory game that runs as a BBS door")
# Under the summary, which CPack puts first: lines of at most 80 columns.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A door game for bulletin board systems: the caller repeats ever longer"
  "sequences on the numeric keypad, in ANSI colour, over telnet, a socket or"
  "a modem line, while the sysop watches on the local console."
  "."
  "Includes parrotone-host, which lets callers play over telnet or the web"
  "without a BBS, parrotone-scores, which prints the high-score table as a"
  "bulletin, and parrotone-league, which shares scores with other BBSes in"
  "an InterBBS league through an FTN mailer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps does not see the terminfo library, which the door loads at
# run time; Debian names a library's package after its soname.
string(REGEX REPLACE "^(lib.+)\\.so\\.([0-9]+)$" "\\1\\2" terminfo_package "${PARROTONE_TERMINFO_SONAME}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${terminfo_package}")
set(CPACK_STRIP_FILES ON)
include(CPack)
