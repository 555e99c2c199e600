# Cross build for 64-bit Windows (x64) with Debian's mingw-w64 x86-64
# toolchain: see MinGW.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVRO_TRIPLE x86_64-w64-mingw32)
set(TAVRO_MINGW_PACKAGE x86-64)
set(TAVRO_MINGW_FORTRAN OFF)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
