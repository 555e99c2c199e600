# Cross build for Linux on 64-bit ARM (AArch64): see LinuxCross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAVRO_TRIPLE aarch64-linux-gnu)
set(TAVRO_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
