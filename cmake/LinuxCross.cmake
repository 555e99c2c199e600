# Shared by the Linux cross toolchains (aarch64-linux.cmake,
# armhf-linux.cmake): Debian's clang for TAVRO_TRIPLE, against Debian's
# cross sysroot in /usr/TAVRO_TRIPLE (libc6-dev-*-cross,
# libstdc++-12-dev-*-cross, binutils-*), linked by lld. Programs run under
# qemu-user with that sysroot's loader and libraries; nothing is
# registered with binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)

# clang 16 honours -frounding-math on AArch64 (clang 14 drops it there).
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET ${TAVRO_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${TAVRO_TRIPLE})
set(CMAKE_ASM_COMPILER_TARGET ${TAVRO_TRIPLE})
set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -fuse-ld=lld)

set(TAVRO_SYSROOT /usr/${TAVRO_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${TAVRO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# A user's project may look for packages outside the sysroot as well (the
# release test's consumer finds the unpacked archive so).
if(NOT DEFINED CMAKE_FIND_ROOT_PATH_MODE_PACKAGE)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRO_QEMU} -L ${TAVRO_SYSROOT})
