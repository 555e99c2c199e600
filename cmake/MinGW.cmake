# Shared by the MinGW cross toolchains (mingw-i686.cmake,
# mingw-x86_64.cmake): Debian's mingw-w64 gcc for TAVRO_TRIPLE, from the
# packages named for TAVRO_MINGW_PACKAGE (i686, x86-64), against the
# mingw-w64 headers and libraries in /usr/TAVRO_TRIPLE. The posix
# thread-model compilers are used: the win32 one cannot build GoogleTest,
# and the DLL links none of their runtime DLLs either way. With
# TAVRO_MINGW_FORTRAN, gfortran too (the Fortran host example). How the
# images are linked: cmake/WindowsImage.cmake.
set(CMAKE_SYSTEM_NAME Windows)

include(${CMAKE_CURRENT_LIST_DIR}/Tools.cmake)
tavro_require_program(NAMES ${TAVRO_TRIPLE}-gcc-posix PACKAGE gcc-mingw-w64-${TAVRO_MINGW_PACKAGE})
tavro_require_program(NAMES ${TAVRO_TRIPLE}-g++-posix PACKAGE g++-mingw-w64-${TAVRO_MINGW_PACKAGE})
tavro_require_program(NAMES ${TAVRO_TRIPLE}-windres PACKAGE binutils-mingw-w64-${TAVRO_MINGW_PACKAGE})
set(CMAKE_C_COMPILER ${TAVRO_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVRO_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVRO_TRIPLE}-windres)
if(TAVRO_MINGW_FORTRAN)
  tavro_require_program(NAMES ${TAVRO_TRIPLE}-gfortran PACKAGE gfortran-mingw-w64-${TAVRO_MINGW_PACKAGE})
  set(CMAKE_Fortran_COMPILER ${TAVRO_TRIPLE}-gfortran)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${TAVRO_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs run under Wine, in a prefix kept inside the build tree
# (64-bit programs need the wine64 loader, which the shared prefix runs
# beside the 32-bit one).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
