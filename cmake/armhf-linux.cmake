# Cross build for Linux on 32-bit ARM with hardware floating point (ARMv7,
# VFPv3-D16, the hard-float ABI: Debian's armhf): see LinuxCross.cmake.
set(CMAKE_SYSTEM_PROCESSOR armhf)
set(TAVRO_TRIPLE arm-linux-gnueabihf)
set(TAVRO_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
