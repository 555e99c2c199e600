# How the Windows images are linked, and the protections a security scan
# reads in each (scripts/check-image checks them, tests/*/CMakeLists.txt
# run it on every shipped image):
#   - every image: ASLR (dynamic base), DEP (NX compatible), high-entropy
#     addresses on 64-bit machines, a correct PE checksum;
#   - the DLLs but the x87 one: Control Flow Guard, the flag and a load
#     configuration (src/exports/load_config.cc) whose guard tables the
#     linker writes;
#   - the 32-bit images: NO_SEH, none has a structured exception handler
#     but tavro-conform.exe, which has a SafeSEH table (tavro_windows_tool);
#   - the x64 images: CET shadow-stack compatible;
#   - the tools: stripped, a version resource and a manifest
#     (tools/windows/), and stack protection.
# GNU ld writes no guard tables and no CET flag, so the images that need
# them (the 32-bit SSE2 and the x64 DLL, the x64 tools) are linked by
# LLVM's lld in its MinGW mode, the compiler (mingw-w64's gcc) and every
# flag it compiles with unchanged:
# gcc runs lld in place of GNU ld through a specs file, its own linker
# being fixed when it was built. The ARM64 DLL is linked by lld-link
# (cmake/mingw-aarch64.cmake). The x87 DLL for Windows 95 stays with GNU ld
# (docs/x87.md).

if(NOT TAVRO_WINARM64)
  include(${CMAKE_CURRENT_LIST_DIR}/Tools.cmake)
  tavro_require_program(NAMES ld.lld-16 PACKAGE lld-16 WHAT " (Windows images are linked with it)")
  find_program(TAVRO_LD_LLD NAMES ld.lld-16 REQUIRED)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/lld.specs CONTENT "*linker:\n${TAVRO_LD_LLD}\n\n")
  # The options that make gcc link with lld. In MinGW mode lld leaves out
  # the checksum and writes the build time, unless told: /release writes the
  # checksum, /Brepro a time stamp that is a hash of the image, so that
  # builds agree. The load configuration's pointers (.00cfg) and the debug
  # directory (.buildid) go into .rdata, beside the other read-only data,
  # so that the DLL has the sections it always had.
  set(TAVRO_LLD_OPTIONS
    -specs=${CMAKE_BINARY_DIR}/lld.specs -fno-use-linker-plugin
    -Wl,--Xlink=/release -Wl,--Xlink=/Brepro
    -Wl,--Xlink=/merge:.00cfg=.rdata -Wl,--Xlink=/merge:.buildid=.rdata)
endif()

# tavro_windows_dll(TARGET [WINDOWS_95]): TARGET, a tavro32.dll
# (src/CMakeLists.txt, tavro32_library), linked with the protections above;
# WINDOWS_95, the x87 DLL (the x87 tree's, and the one the win32 tree ships
# beside its own), with what the Windows 95 loader reads. The load
# configuration is a source of the library's code (TARGET_code), so that it
# links where the library's other sources do, in every build of it.
function(tavro_windows_dll target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOWS_95" "" "")
  set(load_config ${PROJECT_SOURCE_DIR}/src/exports/load_config.cc)
  if(TAVRO_WINARM64)
    # clang checks every indirect call; lld-link writes the tables.
    target_compile_options(${target}_code INTERFACE -mguard=cf)
    target_sources(${target} PRIVATE ${load_config})
    target_link_options(${target} PRIVATE /guard:cf /release /merge:.00cfg=.rdata)
  elseif(TAVRO_X87 OR arg_WINDOWS_95)
    # What the Windows 95 loader reads, and NO_SEH (docs/x87.md).
    target_link_options(${target} PRIVATE -Wl,--no-seh)
  else()
    # GNU ld's image bases for tavro32.dll (its name's hash), its subsystem
    # and its systems' versions: what old loaders and hosts saw before,
    # kept. A test's DLL
    # that only GNU ld can make (lld numbers the exports from 1, whatever
    # the module definition says) has the property TAVRO_GNU_LD.
    set(options ${TAVRO_LLD_OPTIONS} -Wl,--guard-cf -Wl,--subsystem=console
      -Wl,--major-os-version=4,--minor-os-version=0)
    if(TAVRO_WIN32)
      list(APPEND options -Wl,--no-seh -Wl,--image-base=0x62700000
        -Wl,--major-subsystem-version=4,--minor-subsystem-version=0)
    else()
      list(APPEND options -Wl,--Xlink=/cetcompat -Wl,--image-base=0x331210000
        -Wl,--major-subsystem-version=5,--minor-subsystem-version=2)
    endif()
    # What a DLL with TAVRO_GNU_LD is linked without (tests/conform).
    set_property(GLOBAL PROPERTY TAVRO_LLD_DLL_OPTIONS ${options})
    set(lld "$<NOT:$<BOOL:$<TARGET_PROPERTY:TAVRO_GNU_LD>>>")
    target_sources(${target}_code INTERFACE "$<${lld}:${load_config}>")
    target_link_options(${target} PRIVATE "$<${lld}:${options}>")
  endif()
endfunction()

# tavro_windows_tool(TARGET DESCRIPTION text [SEH]): TARGET, a tool's
# .exe, stripped, with a version resource (product, version, commit, the
# DESCRIPTION) and the tools' manifest (tools/windows/). SEH: on i686 the
# program registers a structured exception handler of its own, the
# harness's probe's, so it cannot be marked NO_SEH (Windows would never
# call the handler, and the fault it is there to report would end the
# program): it gets a SafeSEH table that lists that handler instead
# (tools/windows/safe_handlers_i686.cc). GNU ld links the table but leaves
# the load configuration directory empty, which scripts/pe-load-config
# then fills from the link map; lld would write one only if every object
# linked, the C++ runtime's among them, had been compiled with one.
function(tavro_windows_tool target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SEH" "DESCRIPTION" "")
  set(TAVRO_TOOL ${target})
  set(TAVRO_TOOL_DESCRIPTION ${arg_DESCRIPTION})
  set(TAVRO_TOOL_MANIFEST ${PROJECT_SOURCE_DIR}/tools/windows/tool.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/tools/windows/tool.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${TAVRO_TOOL_MANIFEST})
  target_link_options(${target} PRIVATE -s)
  tavro_windows_stack_protection(${target})
  if(TAVRO_WIN64)
    # With GNU ld's stack size (2 MiB, lld's is 1) and systems' versions.
    target_link_options(${target} PRIVATE ${TAVRO_LLD_OPTIONS} -Wl,--Xlink=/cetcompat -Wl,--stack=0x200000
      -Wl,--major-os-version=4,--minor-os-version=0,--major-subsystem-version=5,--minor-subsystem-version=2)
  elseif(arg_SEH)
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/windows/safe_handlers_i686.cc)
    target_link_options(${target} PRIVATE -Wl,-Map=${map})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/pe-load-config $<TARGET_FILE:${target}> ${map}
      VERBATIM)
  else()
    target_link_options(${target} PRIVATE -Wl,--no-seh)
  endif()
endfunction()

# tavro_windows_stack_protection(TARGET): TARGET's own code compiled with
# GCC's stack protector (-fstack-protector-strong: every function with an
# array or an address-taken local checks its canary before it returns),
# and mingw-w64's libssp, which has the canary and the routine that ends
# the program, linked in statically wherever TARGET goes, so that no
# program needs libssp-0.dll. For the tools and the library they are made
# of (hostlib), which read files into buffers and have a C runtime; never
# for the DLL, which has none.
if(NOT TAVRO_WINARM64)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libssp.a
    OUTPUT_VARIABLE TAVRO_LIBSSP OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${TAVRO_LIBSSP}" OR NOT EXISTS "${TAVRO_LIBSSP}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no libssp.a (Debian's gcc-mingw-w64 packages have it)")
  endif()
endif()
function(tavro_windows_stack_protection target)
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_link_libraries(${target} INTERFACE ${TAVRO_LIBSSP})
  else()
    target_link_libraries(${target} PRIVATE ${TAVRO_LIBSSP})
  endif()
endfunction()
