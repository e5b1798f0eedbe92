# The game host's web page: its own files and the terminal it runs in
# (xterm.js and its canvas renderer, from npm at build time), gathered in
# the build tree's web/ beside parrotone-host and installed where the host
# looks for them.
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
