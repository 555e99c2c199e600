# Cross build for 32-bit Windows with Debian's mingw-w64 i686 toolchain.
# The posix thread-model compilers are used: the win32 one cannot build
# GoogleTest. The DLL links none of their runtime DLLs either way.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

include(${CMAKE_CURRENT_LIST_DIR}/Tools.cmake)
tavro_require_program(NAMES i686-w64-mingw32-gcc-posix PACKAGE gcc-mingw-w64-i686)
tavro_require_program(NAMES i686-w64-mingw32-g++-posix PACKAGE g++-mingw-w64-i686)
tavro_require_program(NAMES i686-w64-mingw32-gfortran PACKAGE gfortran-mingw-w64-i686)
tavro_require_program(NAMES i686-w64-mingw32-windres PACKAGE binutils-mingw-w64-i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_Fortran_COMPILER i686-w64-mingw32-gfortran)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs run under Wine, in a prefix kept inside the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
