# Cross build of tavro32.dll for Windows on ARM64 with Debian's clang and
# lld: compiled in GNU mode (--target=aarch64-w64-mingw32) against the
# mingw-w64 headers and libstdc++'s header-only parts (<bit>, <cstdint>)
# from the x64 toolchain, linked by lld-link with no default library and
# import libraries made by llvm-dlltool -m arm64. Debian has no C or C++
# runtime for this target, so the tree builds the DLL alone; its tests are
# plain C hosts without a runtime, run under Debian's arm64 Wine through
# qemu-aarch64 (scripts/arm64-wine).

# The link rules. CMake reads this file a second time once it knows the C++
# compiler (CMAKE_USER_MAKE_RULES_OVERRIDE_CXX, below), after its own rules
# for the platform, which these replace: lld-link links, Microsoft's way,
# the objects, the module definition (/def:), the compiled resources and the
# import libraries named (cmake/ImportLibrary.cmake), and nothing else.
if(CMAKE_CXX_COMPILER_LOADED AND NOT CMAKE_CXX_INFORMATION_LOADED)
  set(CMAKE_LINK_DEF_FILE_FLAG "/def:")
  set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "")
  set(CMAKE_CXX_STANDARD_LIBRARIES "")
  set(CMAKE_CXX_CREATE_SHARED_LIBRARY
    "${TAVRO_LLD_LINK} /nologo /dll /machine:arm64 /nodefaultlib <LINK_FLAGS> <OBJECTS> <LINK_LIBRARIES> /out:<TARGET> /implib:<TARGET_IMPLIB>")
  set(CMAKE_CXX_LINK_EXECUTABLE
    "${TAVRO_LLD_LINK} /nologo /machine:arm64 /nodefaultlib /subsystem:console <LINK_FLAGS> <OBJECTS> <LINK_LIBRARIES> /out:<TARGET>")
  return()
endif()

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

# Every program and the DLL are linked by lld-link itself (the rules at the
# top of this file).
find_program(TAVRO_LLD_LINK NAMES lld-link-16 lld-link REQUIRED)
set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_FILE})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
