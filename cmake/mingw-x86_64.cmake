# Cross build for 64-bit Windows (x64) with Debian's mingw-w64 x86-64
# toolchain. The posix thread-model compilers are used, as for i686: the
# win32 one cannot build GoogleTest, and the DLL links none of their
# runtime DLLs either way.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

include(${CMAKE_CURRENT_LIST_DIR}/Tools.cmake)
tavro_require_program(NAMES x86_64-w64-mingw32-gcc-posix PACKAGE gcc-mingw-w64-x86-64)
tavro_require_program(NAMES x86_64-w64-mingw32-g++-posix PACKAGE g++-mingw-w64-x86-64)
tavro_require_program(NAMES x86_64-w64-mingw32-windres PACKAGE binutils-mingw-w64-x86-64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs run under Wine (64-bit programs need the wine64 loader,
# which the shared prefix runs beside the 32-bit one).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
