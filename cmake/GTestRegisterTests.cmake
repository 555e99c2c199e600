# Run by CTest when it starts (see GTestRegister.cmake): lists the tests of
# one GoogleTest program and adds a CTest entry for each, or for each suite.
#   tavro_gtest_target     the program's target name, the entries' prefix
#   tavro_gtest_program    the program
#   tavro_gtest_list       where its list is kept
#   tavro_gtest_launcher   the command that runs it (may be empty)
#   tavro_gtest_elsewhere  GoogleTest patterns of tests run elsewhere
#   tavro_gtest_per        "test" or "suite": what one entry runs
cmake_policy(VERSION 3.25) # CTest reads this with no policies set

# A program that cannot be listed is one failing entry, never no entries.
function(tavro_gtest_unlisted why)
  add_test("${tavro_gtest_target}.list" sh -c "echo \"$1\" >&2; exit 1" sh "${why}")
endfunction()

if(NOT EXISTS "${tavro_gtest_program}")
  tavro_gtest_unlisted("${tavro_gtest_program} is not built")
  return()
endif()
if(NOT EXISTS "${tavro_gtest_list}" OR "${tavro_gtest_program}" IS_NEWER_THAN "${tavro_gtest_list}")
  # Wine now and then fails to start a program while other suites start
  # theirs: a listing that fails is tried again, twice.
  foreach(attempt RANGE 2)
    execute_process(COMMAND ${tavro_gtest_launcher} "${tavro_gtest_program}" --gtest_list_tests
      OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
    if(status EQUAL 0)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 2)
  endforeach()
  if(NOT status EQUAL 0)
    tavro_gtest_unlisted("${tavro_gtest_program} --gtest_list_tests failed (${status}): ${errors}${listed}")
    return()
  endif()
  file(WRITE "${tavro_gtest_list}" "${listed}")
else()
  file(READ "${tavro_gtest_list}" listed)
endif()

set(elsewhere_regex "")
foreach(pattern IN LISTS tavro_gtest_elsewhere)
  string(REGEX REPLACE "([].[+^$()|\\\\])" "\\\\\\1" regex "${pattern}")
  string(REPLACE "*" ".*" regex "${regex}")
  string(REPLACE "?" "." regex "${regex}")
  list(APPEND elsewhere_regex "^${regex}$")
endforeach()
list(JOIN elsewhere_regex "|" elsewhere_regex)

# "Suite." on a line of its own, then "  Test" lines; parameterised ones
# carry a comment ("  # GetParam() = ...").
string(REPLACE "\r" "" listed "${listed}")
string(REPLACE ";" "," listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
set(suite "")
set(suites "")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  #.*" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
    set(name "${suite}.${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" id)
    if(NOT elsewhere_regex STREQUAL "" AND name MATCHES "${elsewhere_regex}")
      list(APPEND skipped_${id} "${name}")
      continue()
    endif()
    list(FIND suites "${suite}" known)
    if(known EQUAL -1)
      list(APPEND suites "${suite}")
    endif()
    list(APPEND tests_${id} "${name}")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  tavro_gtest_unlisted("${tavro_gtest_program} lists no test")
endif()

# One entry per test, or per suite where a process costs much (Wine): the
# suite's pattern, less its tests that run elsewhere.
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" id)
  if(tavro_gtest_per STREQUAL "suite")
    set(filter "${suite}.*")
    if(skipped_${id})
      list(JOIN skipped_${id} ":" minus)
      string(APPEND filter "-${minus}")
    endif()
    set(entries "${suite}")
    set(filter_${suite} "${filter}")
  else()
    set(entries ${tests_${id}})
    foreach(name IN LISTS entries)
      set(filter_${name} "${name}")
    endforeach()
  endif()
  foreach(entry IN LISTS entries)
    add_test("${tavro_gtest_target}.${entry}"
      ${tavro_gtest_launcher} "${tavro_gtest_program}" "--gtest_filter=${filter_${entry}}")
    # A filter that matches nothing must not pass as a green run. A test
    # that skips itself shows as skipped where it is an entry of its own;
    # in a suite's entry it does not, since CTest would then call the
    # whole entry skipped, a failing test of the same suite included.
    set_tests_properties("${tavro_gtest_target}.${entry}" PROPERTIES TIMEOUT 300
      FAIL_REGULAR_EXPRESSION "Running 0 tests")
    if(tavro_gtest_per STREQUAL "test")
      set_tests_properties("${tavro_gtest_target}.${entry}" PROPERTIES
        SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] 1 test, listed below")
    endif()
  endforeach()
endforeach()
