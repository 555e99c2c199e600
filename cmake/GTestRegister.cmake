# Registers every test of a GoogleTest program with CTest, one CTest entry
# per test, from the list the program itself gives (--gtest_list_tests), so
# that no test is built and then left out by a hand-written filter.
#
# The list is taken when CTest starts, not at build time: the cross builds'
# tests can only be listed under Wine, on a display. It is kept beside the
# program and taken again whenever the program is newer.
#
#   tavro_add_gtest(TARGET [ELSEWHERE PATTERN...])
#
# The cross builds' tests run under Wine (CMAKE_CROSSCOMPILING_EMULATOR);
# native ones in a session of their own, without a controlling terminal,
# so that no error box can wait for Enter. ELSEWHERE
# names, as GoogleTest patterns, tests that only make sense in another
# process set up for them (a copy of the program under another name, in
# another folder) and run there; they are not registered on their own.
function(tavro_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ELSEWHERE")
  if(CMAKE_CROSSCOMPILING)
    set(launcher ${CMAKE_CROSSCOMPILING_EMULATOR})
  else()
    set(launcher setsid --wait)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.list)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(tavro_gtest_target [==[${target}]==])
set(tavro_gtest_program [==[$<TARGET_FILE:${target}>]==])
set(tavro_gtest_list [==[${list_file}]==])
set(tavro_gtest_launcher [==[${launcher}]==])
set(tavro_gtest_elsewhere [==[${arg_ELSEWHERE}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/GTestRegisterTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
