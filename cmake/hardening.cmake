# The packager's build is hardened as Debian builds its packages: the flags
# that dpkg-buildflags gives with every hardening feature on (fortified
# functions, stack protector, format checks, relocations read-only and bound
# at start). Debug and sanitizer builds keep their own flags.
set(hardening_default OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT PARROTONE_SANITIZE AND NOT PARROTONE_FUZZ)
  set(hardening_default ON)
endif()
option(PARROTONE_HARDENING "Build with Debian's hardening flags (on for Release)" ${hardening_default})
if(NOT PARROTONE_HARDENING)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE hardening_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
else()
  # What dpkg-buildflags gives on Debian 12, for a machine without dpkg-dev.
  set(hardening_CPPFLAGS "-Wdate-time -D_FORTIFY_SOURCE=2")
  set(hardening_CXXFLAGS "-O2 -fstack-protector-strong -Wformat -Werror=format-security")
  set(hardening_LDFLAGS "-Wl,-z,relro -Wl,-z,now")
endif()
# The build type's own flags come after these, so Release keeps its -O3.
string(APPEND CMAKE_CXX_FLAGS " ${hardening_CPPFLAGS} ${hardening_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${hardening_LDFLAGS}")
