# What users take: `cmake --install` lays out an install prefix (bin/,
# include/, lib/), and the `release` target packs that tree into
# release/${TAVRO_RELEASE_NAME}.zip (Windows) or .tar.gz (Linux). Included
# last from the root CMakeLists.txt, so that every tool target exists.
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/include/tavro32.h DESTINATION include)
install(TARGETS tavro-summary RUNTIME DESTINATION bin)

# The x87 DLL for processors without SSE2, built and tested in its own
# tree (the win32-x87 preset), ships in the 32-bit archive as
# bin/i586/tavro32.dll, out of the way of the default one in bin/.
set(TAVRO_I586_DLL "" CACHE FILEPATH "The x87 DLL to ship as bin/i586/tavro32.dll (the win32-x87 build's)")

if(TAVRO_WIN32)
  set(TAVRO_RELEASE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
  if(TAVRO_X87)
    # This tree's own archive, not the one make dist ships.
    set(TAVRO_RELEASE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32-i586-only)
  endif()
  set(TAVRO_RELEASE_FORMAT zip)
  # bin/ holds the DLL with the programs that load it from beside them.
  install(TARGETS tavro32 RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
  if(TAVRO_I586_DLL)
    install(FILES ${TAVRO_I586_DLL} DESTINATION bin/i586)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/src/exports/tavro32.def DESTINATION lib)
  if(TARGET tavro-conform)
    install(TARGETS tavro-conform RUNTIME DESTINATION bin)
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/release/README-win32.txt.in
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
  install(FILES ${PROJECT_BINARY_DIR}/release-files/tavro32.pc DESTINATION lib/pkgconfig)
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
add_dependencies(release tavro32 tavro-summary)
if(TARGET tavro-conform)
  add_dependencies(release tavro-conform)
endif()

if(BUILD_TESTING)
  add_subdirectory(tests/release)
endif()
