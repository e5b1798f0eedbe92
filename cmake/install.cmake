# What `cmake --install` puts where, and the .deb that CPack makes of it.
install(TARGETS parrotone parrotone-host parrotone-scores parrotone-league RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/SETUP.md ${CMAKE_SOURCE_DIR}/docs/LEAGUE.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures, at the same place relative to it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The sample scripts keep their execute bits.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/parrotone/examples
        USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/config/local.cfg DESTINATION ${CMAKE_INSTALL_DATADIR}/parrotone/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parrotone)
set(CPACK_PACKAGE_VENDOR "Parrotone")
set(CPACK_PACKAGE_CONTACT "Parrotone maintainers <parrotone@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A BBS door game: the caller repeats ever longer sequences on the numeric keypad, in ANSI colour, over telnet, a socket or a modem line. Includes parrotone-host, which lets callers play over telnet without a BBS, parrotone-scores, which prints the high-score table as a bulletin, and parrotone-league, which shares scores with other BBSes in an InterBBS league through an FTN mailer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
