include(GoogleTest)

# zp_add_test(NAME SOURCES src... [LIBS lib...] [ENVIRONMENT var=value...]
#             [ENVIRONMENT_MODIFICATION op...] [LABELS label...]
#             [PROPERTIES name value...])
# One GoogleTest executable. Natively each of its cases is a CTest test of
# its own, named NAME.Suite.Case, so that `ctest -R` finds one case; the
# cases are listed when CTest runs, not at build time, so a build never runs
# test code. A cross build registers the executable as one test: listing its
# cases would mean running it under the emulator, in the emulator's state,
# before the tests set theirs. The environment, labels and PROPERTIES (whose
# values are single words) apply to every test of the executable.
function(zp_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT;ENVIRONMENT_MODIFICATION;LABELS;PROPERTIES"
                        ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ZP_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # Property arguments, each value one bracketed argument (lists kept whole).
  set(properties "")
  foreach(list ENVIRONMENT ENVIRONMENT_MODIFICATION LABELS)
    if(ARG_${list})
      string(APPEND properties " ${list} [==[${ARG_${list}}]==]")
    endif()
  endforeach()
  foreach(word ${ARG_PROPERTIES})
    string(APPEND properties " [==[${word}]==]")
  endforeach()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    foreach(list ENVIRONMENT ENVIRONMENT_MODIFICATION LABELS)
      if(ARG_${list})
        set_tests_properties(${name} PROPERTIES ${list} "${ARG_${list}}")
      endif()
    endforeach()
    if(ARG_PROPERTIES)
      set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES})
    endif()
  else()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
    if(properties)
      # Run by CTest after the discovery's own file, once the cases are known.
      set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
      file(GENERATE OUTPUT ${script} CONTENT
           "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${properties})\nendif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endif()
  endif()
endfunction()
