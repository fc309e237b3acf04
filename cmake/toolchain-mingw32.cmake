# Cross-builds the 32-bit Windows plug-in with Debian's mingw-w64 (i686).
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake
# The test programs run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The posix thread model: std::mutex and std::thread need it. Say what to
# install rather than let CMake fail on a compiler it cannot run.
foreach(tool gcc-posix g++-posix windres strip)
  find_program(ZP_MINGW_${tool} i686-w64-mingw32-${tool})
  if(NOT ZP_MINGW_${tool})
    message(FATAL_ERROR "i686-w64-mingw32-${tool} is missing: the 32-bit Windows build needs "
                        "Debian's g++-mingw-w64-i686 and binutils-mingw-w64-i686 "
                        "(scripts/setup.sh windows installs them)")
  endif()
endforeach()
set(CMAKE_C_COMPILER ${ZP_MINGW_gcc-posix})
set(CMAKE_CXX_COMPILER ${ZP_MINGW_g++-posix})
set(CMAKE_RC_COMPILER ${ZP_MINGW_windres})
set(CMAKE_STRIP ${ZP_MINGW_strip} CACHE FILEPATH "")
set(CMAKE_AR i686-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB i686-w64-mingw32-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The plug-in is one file dropped into the host's folder, and the host has no
# mingw runtime: libgcc, libstdc++ and winpthreads go inside every binary.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(ZP_WINE wine)
if(ZP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZP_WINE})
endif()
