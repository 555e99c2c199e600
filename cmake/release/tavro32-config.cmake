# find_package(tavro32) gives the imported target tavro32::tavro32: the
# shared library and the directory of tavro32.h.
include(${CMAKE_CURRENT_LIST_DIR}/tavro32-targets.cmake)
