# Cross-builds the Windows programs with MinGW-w64 (posix thread flavour).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DZORVANI_WXMSW=<folder scripts/wxmsw printed>
# With wine on the machine, ctest runs the test programs through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The static wxMSW lives outside the MinGW root; without it in the root path
# the find rules below hide its libraries and headers.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(ZORVANI_WXMSW)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZORVANI_WXMSW})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ZORVANI_WINE NAMES wine wine64)
if(ZORVANI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORVANI_WINE})
endif()
