# Cross build of tavro32.dll for Windows on ARM64 with Debian's clang and
# lld: compiled in GNU mode (--target=aarch64-w64-mingw32) against the
# mingw-w64 headers and libstdc++'s header-only parts (<bit>, <cstdint>)
# from the x64 toolchain, linked by lld-link with no default library and
# import libraries made by llvm-dlltool -m arm64. Debian has no C or C++
# runtime for this target, so the tree builds the DLL alone; its tests are
# plain C hosts without a runtime, run under Debian's arm64 Wine through
# qemu-aarch64 (scripts/arm64-wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)

set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET aarch64-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET aarch64-w64-mingw32)
set(CMAKE_RC_COMPILER llvm-rc)

set(tavro_libstdcxx /usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++)
set(CMAKE_C_FLAGS_INIT "-isystem /usr/x86_64-w64-mingw32/include")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${tavro_libstdcxx} -isystem ${tavro_libstdcxx}/x86_64-w64-mingw32 -isystem /usr/x86_64-w64-mingw32/include")
set(CMAKE_RC_FLAGS_INIT "-I /usr/x86_64-w64-mingw32/include")

# CMake's own compiler checks would link a program with a C runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The DLL is linked by lld-link itself (the root CMakeLists.txt sets the rule).
find_program(TAVRO_LLD_LINK NAMES lld-link-16 lld-link REQUIRED)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
