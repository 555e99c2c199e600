# The results are defined under IEEE binary32/binary64 arithmetic with
# round-to-nearest, one rounding per operation. tavro_fp carries the flags
# that keep the compiler to that: no fast-math, no fusing a multiply and an
# add, and on i686 SSE2 scalar arithmetic instead of x87 excess precision.
foreach(flags IN ITEMS CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_C_FLAGS_RELEASE CMAKE_C_FLAGS_RELWITHDEBINFO)
  if("${${flags}}" MATCHES "-ffast-math|-Ofast|-funsafe-math-optimizations|-fassociative-math")
    message(FATAL_ERROR "${flags} asks for fast maths (${${flags}}); tavro32's results are bit exact and cannot be built that way")
  endif()
endforeach()

add_library(tavro_fp INTERFACE)
target_compile_options(tavro_fp INTERFACE
  -ffp-contract=off
  $<$<BOOL:${WIN32}>:-msse2 -mfpmath=sse>)
