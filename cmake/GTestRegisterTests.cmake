# Run by CTest when it starts (see GTestRegister.cmake): lists the tests of
# one GoogleTest program and adds one CTest entry for each.
#   tavro_gtest_target     the program's target name, the entries' prefix
#   tavro_gtest_program    the program
#   tavro_gtest_list       where its list is kept
#   tavro_gtest_launcher   the command that runs it (may be empty)
#   tavro_gtest_elsewhere  GoogleTest patterns of tests run elsewhere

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
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  #.*" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
    set(name "${suite}.${CMAKE_MATCH_1}")
    if(NOT elsewhere_regex STREQUAL "" AND name MATCHES "${elsewhere_regex}")
      continue()
    endif()
    add_test("${tavro_gtest_target}.${name}"
      ${tavro_gtest_launcher} "${tavro_gtest_program}" "--gtest_filter=${name}")
    # A filter that matches nothing must not pass as a green run.
    set_tests_properties("${tavro_gtest_target}.${name}" PROPERTIES TIMEOUT 300
      FAIL_REGULAR_EXPRESSION "Running 0 tests")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  tavro_gtest_unlisted("${tavro_gtest_program} lists no test")
endif()
