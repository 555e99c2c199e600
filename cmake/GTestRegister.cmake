# Registers every test of a GoogleTest program with CTest, from the list
# the program itself gives (--gtest_list_tests), so that no test is built
# and then left out by a hand-written filter. Natively each test is an
# entry of its own. Under Wine each suite (the tests of one fixture or one
# parameterised test) is: every Wine process start is one more chance of
# Wine failing to start it while the other suites run theirs.
#
# The list is taken when CTest starts, not at build time: the cross builds'
# tests can only be listed under Wine, on a display. It is kept beside the
# program and taken again whenever the program is newer.
#
#   tavro_add_gtest(TARGET [ELSEWHERE PATTERN...])
#
# The Windows builds' tests run under Wine (CMAKE_CROSSCOMPILING_EMULATOR);
# Linux ones in a session of their own, without a controlling terminal,
# so that no error box can wait for Enter, the ARM builds' under qemu-user
# (the emulator again) and, like Wine's, one process per suite. ELSEWHERE
# names, as GoogleTest patterns, tests that only make sense in another
# process set up for them (a copy of the program under another name, in
# another folder) and run there; they are not registered on their own.
function(tavro_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ELSEWHERE")
  if(WIN32)
    set(launcher ${CMAKE_CROSSCOMPILING_EMULATOR})
    set(per suite)
  elseif(CMAKE_CROSSCOMPILING)
    set(launcher setsid --wait ${CMAKE_CROSSCOMPILING_EMULATOR})
    set(per suite)
  else()
    set(launcher setsid --wait)
    set(per test)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.list)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(tavro_gtest_target [==[${target}]==])
set(tavro_gtest_program [==[$<TARGET_FILE:${target}>]==])
set(tavro_gtest_list [==[${list_file}]==])
set(tavro_gtest_launcher [==[${launcher}]==])
set(tavro_gtest_elsewhere [==[${arg_ELSEWHERE}]==])
set(tavro_gtest_per [==[${per}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/GTestRegisterTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
