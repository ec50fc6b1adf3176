# The hardening Debian builds its packages with, as dpkg-buildflags gives it (with
# hardening=+all): fortified string and memory functions, stack protector, format checks, and a
# link that resolves every symbol at start and then makes the relocation tables read-only
# (relro, bindnow). Only the hardening flags are taken; the optimisation and debug levels stay
# the build type's. The rules' arithmetic is not touched by any of them (bench/'s floor benchmark
# measures the check with and without: see the README). Fortify needs optimisation, so a Debug
# build goes without it; the sanitizer tree has its own checks.
option(SKYHOP_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
if(SKYHOP_HARDENING AND NOT SKYHOP_SANITIZE)
  find_program(SKYHOP_DPKG_BUILDFLAGS dpkg-buildflags)
  if(SKYHOP_DPKG_BUILDFLAGS)
    set(skyhop_hardening_compile "")
    set(skyhop_hardening_link "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                              ${SKYHOP_DPKG_BUILDFLAGS} --get ${kind}
                      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(failed)
        continue()
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      foreach(flag ${flags})
        if(flag MATCHES "^-Wl,-z,(relro|now)$")
          list(APPEND skyhop_hardening_link ${flag})
        elseif(flag MATCHES "^-D_FORTIFY_SOURCE=")
          list(APPEND skyhop_hardening_compile $<$<NOT:$<CONFIG:Debug>>:${flag}>)
        elseif(flag MATCHES "^-(fstack-protector|fstack-clash-protection|fcf-protection|Wformat|Werror=format-security)")
          list(APPEND skyhop_hardening_compile ${flag})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES skyhop_hardening_compile)
    list(REMOVE_DUPLICATES skyhop_hardening_link)
    add_compile_options(${skyhop_hardening_compile})
    add_link_options(${skyhop_hardening_link})
    message(STATUS "Hardening (dpkg-buildflags): ${skyhop_hardening_compile} ${skyhop_hardening_link}")
  else()
    message(STATUS "Hardening: dpkg-buildflags not found, built without Debian's hardening flags")
  endif()
endif()
