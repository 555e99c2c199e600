# The results are defined under IEEE binary32/binary64 arithmetic with
# round-to-nearest, one rounding per operation. tavro_fp carries the flags
# that keep the compiler to that: no fast-math, no fusing a multiply and an
# add, and on i686 SSE2 scalar arithmetic instead of x87 excess precision.
# The library is C++; the C flags count too, for the examples and tests.
foreach(language IN ITEMS CXX C)
  foreach(config IN ITEMS "" _DEBUG _RELEASE _RELWITHDEBINFO _MINSIZEREL)
    set(flags CMAKE_${language}_FLAGS${config})
    if("${${flags}}" MATCHES "-ffast-math|-Ofast|-funsafe-math-optimizations|-fassociative-math")
      message(FATAL_ERROR "${flags} asks for fast maths (${${flags}}); tavro32's results are bit exact and cannot be built that way")
    endif()
  endforeach()
endforeach()

add_library(tavro_fp INTERFACE)
set(tavro_windows_x86 OFF)
if(WIN32 AND NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "ARM64")
  set(tavro_windows_x86 ON)
endif()
target_compile_options(tavro_fp INTERFACE
  -ffp-contract=off
  $<$<BOOL:${tavro_windows_x86}>:-msse2 -mfpmath=sse>)

# The flags the library itself is built with. The default 32-bit Windows
# DLL takes tavro_fp's SSE2. TAVRO_X87 (the win32-x87 preset) builds it for
# the Pentium instead (tavro_fp_x87, which the i586 run of the native tests
# takes too): x87 arithmetic only, no MMX, SSE or P6 instruction such as
# CMOV or FCOMI, and the assembler held to the i586 set too, so that
# neither the compiler nor an asm statement, nor the assembler's padding,
# can use anything newer. Hosts and tests keep tavro_fp.
add_library(tavro_fp_x87 INTERFACE)
target_compile_options(tavro_fp_x87 INTERFACE
  -ffp-contract=off -march=pentium -mtune=pentium -mfpmath=387 -mno-mmx -mno-sse -Wa,-march=i586)
option(TAVRO_X87 "Build the 32-bit DLL for the Pentium's x87 unit (no SSE2)" OFF)
add_library(tavro_fp_library INTERFACE)
if(TAVRO_X87)
  if(NOT (WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4) AND NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
    message(FATAL_ERROR "TAVRO_X87 is for 32-bit x86 builds")
  endif()
  target_link_libraries(tavro_fp_library INTERFACE tavro_fp_x87)
else()
  target_link_libraries(tavro_fp_library INTERFACE tavro_fp)
endif()
