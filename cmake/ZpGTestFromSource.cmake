# GoogleTest for a cross build, compiled from Debian's source package
# (googletest, in /usr/src/googletest): there is no prebuilt copy for the
# cross compiler. Defines the same imported names find_package(GTest) gives.
set(ZP_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (googletest and googlemock folders)")
if(NOT EXISTS ${ZP_GTEST_SOURCE_DIR}/googletest/src/gtest-all.cc)
  message(FATAL_ERROR "GoogleTest sources not found in ${ZP_GTEST_SOURCE_DIR} (Debian package googletest)")
endif()

find_package(Threads REQUIRED)

set(_zp_gtest ${ZP_GTEST_SOURCE_DIR}/googletest)
set(_zp_gmock ${ZP_GTEST_SOURCE_DIR}/googlemock)

add_library(zp_gtest STATIC ${_zp_gtest}/src/gtest-all.cc)
target_include_directories(zp_gtest SYSTEM PUBLIC ${_zp_gtest}/include PRIVATE ${_zp_gtest})
target_link_libraries(zp_gtest PUBLIC Threads::Threads)
# Third-party code: our warning flags are not its business.
target_compile_options(zp_gtest PRIVATE -w)

add_library(zp_gtest_main STATIC ${_zp_gtest}/src/gtest_main.cc)
target_link_libraries(zp_gtest_main PUBLIC zp_gtest)
target_compile_options(zp_gtest_main PRIVATE -w)

add_library(zp_gmock STATIC ${_zp_gmock}/src/gmock-all.cc)
target_include_directories(zp_gmock SYSTEM PUBLIC ${_zp_gmock}/include PRIVATE ${_zp_gmock})
target_link_libraries(zp_gmock PUBLIC zp_gtest)
target_compile_options(zp_gmock PRIVATE -w)

add_library(zp_gmock_main STATIC ${_zp_gmock}/src/gmock_main.cc)
target_link_libraries(zp_gmock_main PUBLIC zp_gmock)
target_compile_options(zp_gmock_main PRIVATE -w)

add_library(GTest::gtest ALIAS zp_gtest)
add_library(GTest::gtest_main ALIAS zp_gtest_main)
add_library(GTest::gmock ALIAS zp_gmock)
add_library(GTest::gmock_main ALIAS zp_gmock_main)
# Older spellings some test files may use.
add_library(GTest::GTest ALIAS zp_gtest)
add_library(GTest::Main ALIAS zp_gtest_main)
