# Every program and library a Linux tree builds carries Debian's hardening,
# the flags `dpkg-buildflags` gives with DEB_BUILD_MAINT_OPTIONS=hardening=+all
# on bookworm: the stack protector (strong), FORTIFY_SOURCE=2 where the code
# is optimised, read-only relocations bound at load (-z relro -z now), and
# position-independent executables; on x86-64 Intel's CET instrumentation
# (-fcf-protection), on AArch64 pointer authentication and branch target
# landing pads (-mbranch-protection=standard). None of them touches
# arithmetic: the floating-point flags are cmake/FloatingPoint.cmake's
# alone, and the suites, built with these flags too, compare every result
# bit. What the protector and FORTIFY call in glibc (__stack_chk_fail,
# __*_chk) has versions older than 2.17 on every architecture, so the
# glibc floor holds (cmake/GlibcFloor.cmake checks it). The shipped files
# are checked with Debian's hardening-check (tests/release/check-hardening).
#
# The property notes that mark a file as CET- or BTI-compatible are the
# linker's AND over every object it links. Debian 12's glibc start files
# (Scrt1.o, crti.o, crtn.o) carry neither, and on arm64 neither do its
# libgcc and libstdc++, so no file linked on bookworm gets the note, however
# its own code is compiled; forcing it (-z ibt, -z force-bti) would mark
# code without landing pads as having them, which faults where the
# processor enforces them. Their code is instrumented all the same.
#
# Not for the sanitized variants (scripts/test-variants): their runtimes
# intercept the functions FORTIFY replaces.
if(WIN32 OR CMAKE_C_FLAGS MATCHES "-fsanitize=" OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

add_compile_options(-fstack-protector-strong
  # FORTIFY needs the optimiser's object sizes; glibc warns without it.
  "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
  -Wformat -Werror=format-security)
# The options for one processor, by the name Python's platform.machine()
# gives it: the Python sdist's recipe, written here and built on any
# machine, keeps each only on its own (python/sdist/setup.py).
set(TAVRO_HARDENING_MACHINES x86_64 aarch64)
set(TAVRO_HARDENING_x86_64 -fcf-protection)
set(TAVRO_HARDENING_aarch64 -mbranch-protection=standard)
if(DEFINED TAVRO_HARDENING_${CMAKE_SYSTEM_PROCESSOR})
  add_compile_options(${TAVRO_HARDENING_${CMAKE_SYSTEM_PROCESSOR}})
endif()
# As dpkg-buildflags spells them (what reads the link options, such as the
# Python sdist's recipe, gets them as the compiler takes them).
add_link_options(-Wl,-z,relro -Wl,-z,now)
