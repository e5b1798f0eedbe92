# The game host's web page: its own files, the terminal it runs in
# (xterm.js and its canvas renderer, from npm at build time) and the PC's
# 8x16 VGA font (made at build time from the Linux console font that
# Debian's console-data ships), gathered in the build tree's web/ beside
# parrotone-host and installed where the host looks for them.
include(GNUInstallDirs)
find_package(Threads REQUIRED)
pkg_check_modules(LWS REQUIRED IMPORTED_TARGET libwebsockets)
target_link_libraries(gamehost PUBLIC PkgConfig::LWS Threads::Threads)

set(PARROTONE_WEB_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/parrotone/web)
file(RELATIVE_PATH web_from_bin /${PARROTONE_INSTALL_BINDIR} /${PARROTONE_WEB_INSTALL_DIR})
target_compile_definitions(gamehost PRIVATE PARROTONE_WEB_FROM_BIN="${web_from_bin}")

find_program(NPM npm)
if(NOT NPM)
  message(FATAL_ERROR "npm is needed to build the web page's terminal (scripts/setup.sh installs it)")
endif()

set(PARROTONE_CONSOLE_FONT /usr/share/consolefonts/default8x16.psf.gz CACHE FILEPATH
    "The 8x16 VGA console font (PSF) that the web page's font is made from")
set(console_font_copyright /usr/share/doc/console-data/copyright)
find_program(DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(DEBIAN_PYTHON3)
  execute_process(COMMAND ${DEBIAN_PYTHON3} -c "import fontTools" RESULT_VARIABLE no_fonttools
                  OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT DEBIAN_PYTHON3 OR no_fonttools OR NOT EXISTS ${PARROTONE_CONSOLE_FONT})
  message(FATAL_ERROR "the web page's font is made from ${PARROTONE_CONSOLE_FONT} (console-data) "
                      "with python3-fonttools (scripts/setup.sh installs both)")
endif()

set(web_src ${CMAKE_CURRENT_LIST_DIR})
set(web_npm ${CMAKE_BINARY_DIR}/web-npm)
set(web_out ${CMAKE_BINARY_DIR}/web)
set(xterm ${web_npm}/node_modules/@xterm/xterm)
set(canvas ${web_npm}/node_modules/@xterm/addon-canvas)
file(MAKE_DIRECTORY ${web_npm})

# npm ci takes exactly the versions and hashes in package-lock.json and runs
# no package scripts.
add_custom_command(
  OUTPUT ${xterm}/lib/xterm.js ${canvas}/lib/addon-canvas.js
  COMMAND ${CMAKE_COMMAND} -E copy ${web_src}/package.json ${web_src}/package-lock.json ${web_npm}
  COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${xterm}/lib/xterm.js ${canvas}/lib/addon-canvas.js
  WORKING_DIRECTORY ${web_npm}
  DEPENDS ${web_src}/package.json ${web_src}/package-lock.json
  COMMENT "Fetching xterm.js for the web page"
  VERBATIM)

set(page_files index.html page.css cp437.js terminal.js)
set(web_outputs)
foreach(file ${page_files})
  add_custom_command(OUTPUT ${web_out}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${web_src}/${file} ${web_out}/${file}
                     DEPENDS ${web_src}/${file} VERBATIM)
  list(APPEND web_outputs ${web_out}/${file})
endforeach()
add_custom_command(
  OUTPUT ${web_out}/vga-8x16.ttf
  COMMAND ${DEBIAN_PYTHON3} ${web_src}/psf_to_truetype.py ${PARROTONE_CONSOLE_FONT} ${web_out}/vga-8x16.ttf "VGA 8x16"
  DEPENDS ${web_src}/psf_to_truetype.py ${PARROTONE_CONSOLE_FONT}
  COMMENT "Making the web page's VGA font"
  VERBATIM)
list(APPEND web_outputs ${web_out}/vga-8x16.ttf)
if(EXISTS ${console_font_copyright})
  add_custom_command(OUTPUT ${web_out}/LICENSE.font
                     COMMAND ${CMAKE_COMMAND} -E copy ${console_font_copyright} ${web_out}/LICENSE.font
                     DEPENDS ${console_font_copyright} VERBATIM)
  list(APPEND web_outputs ${web_out}/LICENSE.font)
endif()
foreach(pair "${xterm}/lib/xterm.js=xterm.js" "${xterm}/css/xterm.css=xterm.css"
             "${xterm}/LICENSE=LICENSE.xterm" "${canvas}/lib/addon-canvas.js=addon-canvas.js"
             "${canvas}/LICENSE=LICENSE.addon-canvas")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${web_out}/${to}
                     COMMAND ${CMAKE_COMMAND} -E copy ${from} ${web_out}/${to}
                     DEPENDS ${xterm}/lib/xterm.js ${canvas}/lib/addon-canvas.js VERBATIM)
  list(APPEND web_outputs ${web_out}/${to})
endforeach()
add_custom_target(web_page ALL DEPENDS ${web_outputs})
add_dependencies(parrotone-host web_page)

install(DIRECTORY ${web_out}/ DESTINATION ${PARROTONE_WEB_INSTALL_DIR})
