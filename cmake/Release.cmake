# What users take: `cmake --install` lays out an install prefix (bin/,
# include/, lib/), and the `release` target packs that tree into
# release/${TAVRO_RELEASE_NAME}.zip (Windows) or .tar.gz (Linux). Included
# last from the root CMakeLists.txt, so that every tool target exists.
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/include/tavro32.h DESTINATION include)
# Every archive: the licence, and a sample its README's first command reads.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/samples/outcomes.txt DESTINATION .)
if(TARGET tavro-summary)
  install(TARGETS tavro-summary RUNTIME DESTINATION bin)
  # The tools link the C and C++ runtimes statically: the notices of what
  # they contain, and the same list for the bill of materials
  # (scripts/make-notices).
  set(compiler ${CMAKE_CXX_COMPILER})
  if(CMAKE_CXX_COMPILER_TARGET)
    list(APPEND compiler --target=${CMAKE_CXX_COMPILER_TARGET})
  endif()
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-notices --system ${CMAKE_SYSTEM_NAME}
      --out ${PROJECT_BINARY_DIR}/release-files -- ${compiler}
    RESULT_VARIABLE notices_status)
  if(NOT notices_status EQUAL 0)
    message(FATAL_ERROR "scripts/make-notices could not list what the tools link statically (above)")
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/release-files/THIRD-PARTY-NOTICES.txt DESTINATION .)
endif()

# The x87 DLL for processors without SSE2, tested in its own tree (the
# win32-x87 preset) and built again in the 32-bit one (tavro32_i586, the
# same bytes), ships in the 32-bit archive as bin/i586/tavro32.dll, out of
# the way of the default one in bin/.

# tavro_vba_declares(VAR PREFIX): VBA's Declare line of every export in the
# table (cmake/Exports.cmake), each begun with "  Private Declare PREFIX".
function(tavro_vba_declares var prefix)
  set(lines)
  foreach(name IN LISTS TAVRO32_EXPORTS)
    if(TAVRO32_EXPORT_${name}_KIND STREQUAL "COUNT")
      string(APPEND lines "  Private Declare ${prefix}Function ${name} Lib \"tavro32.dll\" () As Long\n")
    else()
      string(APPEND lines "  Private Declare ${prefix}Sub ${name} Lib \"tavro32.dll\" (ByRef result As Double, ByRef outcomes As Single, ByRef count As Long)\n")
    endif()
  endforeach()
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

if(WIN32)
  # The two zips are laid out alike, with one README.txt written for both
  # (README-win32.txt.in) from what differs.
  # The ARM64 zip has a README of its own (README-winarm64.txt.in): no tools,
  # and which DLL each kind of host on Windows on ARM needs.
  set(readme README-win32.txt.in)
  if(TAVRO_WINARM64)
    set(TAVRO_RELEASE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-winarm64)
    set(readme README-winarm64.txt.in)
  elseif(TAVRO_WIN64)
    set(TAVRO_RELEASE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
    set(TAVRO_README_BITS 64)
    set(TAVRO_README_TRIPLET x86_64-w64-mingw32)
    set(TAVRO_README_MACHINE x64)
    set(TAVRO_README_CONVENTION "in the x64 calling convention, the only one on 64-bit Windows")
    set(TAVRO_README_DEF "names and ordinals")
    set(TAVRO_README_OTHER "32-bit hosts (32-bit Office, VB6) need tavro32-${PROJECT_VERSION}-win32.zip")
    set(TAVRO_README_LIBGCC libgcc_s_seh-1.dll)
    set(TAVRO_README_DOTNET [=[a 64-bit one: in the project, Platform
target x64 (csc /platform:x64, vbc /platform:x64), or Any CPU with
"Prefer 32-bit" not ticked, on 64-bit Windows]=])
    # 64-bit Office is VBA 7: every Declare needs PtrSafe.
    tavro_vba_declares(ptrsafe "PtrSafe ")
    set(TAVRO_README_VBA "For 64-bit Office (VBA 7, PtrSafe):\n\n${ptrsafe}")
  else()
    set(TAVRO_RELEASE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
    if(TAVRO_X87)
      # This tree's own archive, not the one make dist ships.
      set(TAVRO_RELEASE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32-i586-only)
    endif()
    set(TAVRO_README_BITS 32)
    set(TAVRO_README_TRIPLET i686-w64-mingw32)
    set(TAVRO_README_MACHINE x86)
    set(TAVRO_README_CONVENTION "__stdcall (the callee removes its arguments)")
    set(TAVRO_README_DEF "names, ordinals and the bytes each export pops")
    set(TAVRO_README_OTHER "64-bit hosts (64-bit Office, LabVIEW, Python) need tavro32-${PROJECT_VERSION}-win64.zip")
    set(TAVRO_README_LIBGCC libgcc_s_dw2-1.dll)
    set(TAVRO_README_DOTNET [=[a 32-bit one: in the project, Platform
target x86 (csc /platform:x86, vbc /platform:x86), or Any CPU with
"Prefer 32-bit" ticked (.NET Framework 4.5 and later)]=])
    # 32-bit Office 2010 and later is VBA 7 (PtrSafe); VB6 and Office 2007
    # and older know no PtrSafe.
    tavro_vba_declares(ptrsafe "PtrSafe ")
    tavro_vba_declares(plain "")
    set(TAVRO_README_VBA "For 32-bit Office and VB6 alike (PtrSafe where VBA 7 has it):

  #If VBA7 Then
${ptrsafe}  #Else
${plain}  #End If

The same lines serve bin\\i586\\tavro32.dll, which has the same exports.
")
  endif()
  set(TAVRO_RELEASE_FORMAT zip)
  # bin/ holds the DLL with the programs that load it from beside them;
  # lib/ both import libraries (MinGW's and Microsoft's) and the module
  # definition they are made from.
  install(TARGETS tavro32 RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
  if(TARGET tavro32_i586)
    install(FILES $<TARGET_FILE:tavro32_i586> DESTINATION bin/i586)
  endif()
  install(FILES ${TAVRO_DEF_FILE} ${PROJECT_BINARY_DIR}/tavro32.lib DESTINATION lib)
  if(TARGET tavro-conform)
    install(TARGETS tavro-conform RUNTIME DESTINATION bin)
  endif()
  # configure_file ends the template's lines in CR LF but not those inside
  # a value; scripts/pack-release ends every line of the zip's text files
  # in CR LF.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/release/${readme}
    ${PROJECT_BINARY_DIR}/release-files/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/release-files/README.txt DESTINATION .)
else()
  set(TAVRO_RELEASE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(TAVRO_RELEASE_FORMAT tar.gz)
  install(TARGETS tavro32 EXPORT tavro32-targets
    LIBRARY DESTINATION lib
    INCLUDES DESTINATION include)
  install(EXPORT tavro32-targets NAMESPACE tavro32:: DESTINATION lib/cmake/tavro32)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/release-files/tavro32-config-version.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES
    ${CMAKE_CURRENT_LIST_DIR}/release/tavro32-config.cmake
    ${PROJECT_BINARY_DIR}/release-files/tavro32-config-version.cmake
    DESTINATION lib/cmake/tavro32)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/release/tavro32.pc.in
    ${PROJECT_BINARY_DIR}/release-files/tavro32.pc @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/release/README-linux.txt.in
    ${PROJECT_BINARY_DIR}/release-files/README.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/release-files/README.txt DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/release-files/tavro32.pc DESTINATION lib/pkgconfig)
  # The manual pages: tavro-conform runs under Wine, and is documented here too.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/tavro-summary.1 ${PROJECT_SOURCE_DIR}/docs/man/tavro-conform.1
    DESTINATION share/man/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/tavro32.3 DESTINATION share/man/man3)
endif()

# The archive is reproducible: entries sorted, owned by root, dated by the
# last commit (or SOURCE_DATE_EPOCH), no build path in it.
set(TAVRO_PACK_RELEASE
  ${PROJECT_SOURCE_DIR}/scripts/pack-release
    --cmake ${CMAKE_COMMAND}
    --source ${PROJECT_SOURCE_DIR}
    --build ${PROJECT_BINARY_DIR}
    --name ${TAVRO_RELEASE_NAME}
    --format ${TAVRO_RELEASE_FORMAT})
add_custom_target(release
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/release
  COMMAND ${TAVRO_PACK_RELEASE} --out ${PROJECT_BINARY_DIR}/release
  USES_TERMINAL VERBATIM)
add_dependencies(release tavro32)
if(TARGET tavro32_i586)
  add_dependencies(release tavro32_i586)
endif()
if(TARGET tavro-summary)
  add_dependencies(release tavro-summary)
endif()
if(TARGET tavro-conform)
  add_dependencies(release tavro-conform)
endif()
