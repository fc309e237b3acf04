# cmake -DPLUGINS=a.so;b.so -DDIALOG_MODULE=ZonePricerDialog.so -P check_linkage.cmake
#
# What links the dialog seam must not link any GUI library: a host that only
# prices calls must load without Qt or X installed. The dialog module must
# export its three C entries and nothing else.
foreach(lib IN LISTS PLUGINS)
  execute_process(COMMAND readelf -d ${lib} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf -d ${lib} failed")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${dynamic}")
  if(NOT needed)
    message(FATAL_ERROR "${lib}: no NEEDED entries read")
  endif()
  foreach(entry IN LISTS needed)
    if(entry MATCHES "Qt|libX|xcb|wayland|GL|xkb|fontconfig|freetype")
      message(FATAL_ERROR "${lib} links a GUI library: ${entry}")
    endif()
  endforeach()
  message(STATUS "${lib}: ${needed}")
endforeach()

execute_process(COMMAND nm -D --defined-only ${DIALOG_MODULE} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm -D ${DIALOG_MODULE} failed")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${symbols}")
list(TRANSFORM names STRIP)
list(SORT names)
set(expected ZpDialogEditParams ZpDialogServe ZpDialogShowMessage ZpDialogVersion)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "${DIALOG_MODULE} exports ${names}, expected ${expected}")
endif()
message(STATUS "${DIALOG_MODULE} exports ${names}")
