# tavro_default_image_base(VAR NAME DIRECTORY): in VAR (0x...), the image
# base GNU ld gives a DLL written as NAME, which it derives from that name:
# asked of it by linking an empty DLL of that name in DIRECTORY with
# CMAKE_C_COMPILER and reading its header with CMAKE_OBJDUMP. Where either
# step fails the configuration stops, with the command, how it failed and
# what it said.
function(tavro_default_image_base var name dir)
  set(why "the image base the linker gives ${name}, asked of an empty DLL in ${dir}")
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/empty.c "")
  # The linker warns that the empty DLL has no entry symbol: shown only
  # when the link fails.
  set(link ${CMAKE_C_COMPILER} -shared -nostdlib -nostartfiles -o ${name} empty.c)
  execute_process(COMMAND ${link} WORKING_DIRECTORY ${dir} RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed)
    tavro_image_base_failure("${why}" "${link}" "${failed}" "${said}")
  endif()
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "${why}:\n  no objdump was found (CMAKE_OBJDUMP is ${CMAKE_OBJDUMP})")
  endif()
  set(dump ${CMAKE_OBJDUMP} -p ${name})
  execute_process(COMMAND ${dump} WORKING_DIRECTORY ${dir} RESULT_VARIABLE failed OUTPUT_VARIABLE header ERROR_VARIABLE said)
  if(failed)
    tavro_image_base_failure("${why}" "${dump}" "${failed}" "${said}")
  endif()
  if(NOT header MATCHES "\nImageBase[ \t]+([0-9a-fA-F]+)\n")
    tavro_image_base_failure("${why}" "${dump}" "it names no ImageBase" "${header}")
  endif()
  set(${var} 0x${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The configuration stopped: WHY, the COMMAND (a list), HOW it failed and
# what it SAID, the command and its words indented so that they are shown
# as they are.
function(tavro_image_base_failure why command how said)
  list(JOIN command " " command)
  string(STRIP "${said}" said)
  string(REPLACE "\n" "\n    " said "${said}")
  message(FATAL_ERROR "${why}:\n  ${command}\nfailed (${how}):\n    ${said}")
endfunction()
