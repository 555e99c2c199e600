# tavro_expected_caption(VAR FILE_NAME) sets VAR to the error box's caption
# for the program FILE_NAME of this build tree, as an extended regular
# expression. The caption is the library's rule (contract/tavro32_contract.h)
# applied to the path the host has, asked of a small program built from
# the contract for the build machine (tests/support/caption_rule.cc). That
# path is /proc/self/exe natively (links resolved) and the Z: drive's path
# under Wine, so the caption depends on where the tree is: a long path is cut.
find_program(TAVRO_BUILD_MACHINE_CXX NAMES c++ g++ DOC "The build machine's C++ compiler, for tests/support/caption_rule.cc")
set(TAVRO_CAPTION_RULE ${PROJECT_BINARY_DIR}/caption-rule/caption_rule)
set(caption_rule_sources ${PROJECT_SOURCE_DIR}/tests/support/caption_rule.cc ${PROJECT_SOURCE_DIR}/contract/tavro32_contract.h
  ${PROJECT_SOURCE_DIR}/contract/tavro32_exports.h ${PROJECT_SOURCE_DIR}/include/tavro32.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${caption_rule_sources})
set(rebuild NO)
if(NOT EXISTS ${TAVRO_CAPTION_RULE})
  set(rebuild YES)
else()
  foreach(source IN LISTS caption_rule_sources)
    if(${source} IS_NEWER_THAN ${TAVRO_CAPTION_RULE})
      set(rebuild YES)
    endif()
  endforeach()
endif()
if(rebuild)
  if(NOT TAVRO_BUILD_MACHINE_CXX)
    message(FATAL_ERROR "No C++ compiler for the build machine (c++, Debian's g++) to build tests/support/caption_rule.cc")
  endif()
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/caption-rule)
  execute_process(COMMAND ${TAVRO_BUILD_MACHINE_CXX} -std=c++20 -O1
      -I${PROJECT_SOURCE_DIR}/contract -I${PROJECT_SOURCE_DIR}/include
      ${PROJECT_SOURCE_DIR}/tests/support/caption_rule.cc -o ${TAVRO_CAPTION_RULE}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${TAVRO_CAPTION_RULE})
    message(FATAL_ERROR "tests/support/caption_rule.cc did not build with ${TAVRO_BUILD_MACHINE_CXX}")
  endif()
endif()

function(tavro_expected_caption var file_name)
  if(WIN32)
    string(REPLACE "/" "\\" path "Z:${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${file_name}")
  else()
    file(REAL_PATH "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" dir)
    set(path "${dir}/${file_name}")
  endif()
  execute_process(COMMAND ${TAVRO_CAPTION_RULE} "${path}" OUTPUT_VARIABLE caption RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TAVRO_CAPTION_RULE} \"${path}\" failed")
  endif()
  string(REGEX REPLACE "\n$" "" caption "${caption}")
  foreach(special IN ITEMS "\\" . "[" "]" "(" ")" * + ? ^ $ | "{" "}")
    string(REPLACE "${special}" "\\${special}" caption "${caption}")
  endforeach()
  set(${var} "${caption}" PARENT_SCOPE)
endfunction()
