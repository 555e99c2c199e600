# Cross build for 32-bit Windows with Debian's mingw-w64 i686 toolchain:
# see MinGW.cmake.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAVRO_TRIPLE i686-w64-mingw32)
set(TAVRO_MINGW_PACKAGE i686)
set(TAVRO_MINGW_FORTRAN ON)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
