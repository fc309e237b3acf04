# Run by CPack once the Debian package is built (CPACK_POST_BUILD_SCRIPTS).
# CPack gives a package with a shared object anywhere below /usr/lib a
# postinst and a postrm that run ldconfig. The plug-in and its dialog module
# lie in /usr/lib/zonepricer/, which the dynamic linker never searches (a
# host loads them by their full path), so ldconfig has nothing to do for
# them; and where a package does need it, glibc's trigger runs it. The
# package is packed again without those two scripts. A script that does
# anything else is kept, and the package stays as CPack built it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
                  RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${package}: ${error}")
  endif()
  set(changed FALSE)
  foreach(script postinst postrm)
    set(path "${tree}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      # Only the lines CPack writes: the shell, set -e, the one case, ldconfig.
      string(REGEX REPLACE "#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|ldconfig|fi|[ \t\n]"
             "" rest "${text}")
      if(rest STREQUAL "")
        file(REMOVE "${path}")
        set(changed TRUE)
      endif()
    endif()
  endforeach()
  if(changed)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${package}"
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE error)
    if(failed)
      message(FATAL_ERROR "dpkg-deb --build ${package}: ${error}")
    endif()
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
