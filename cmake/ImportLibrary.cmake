# tavro_import_library(NAME MACHINE machine DLL dll OUTPUT file.lib FUNCTIONS function...)
# NAME: an INTERFACE library that links an import library for the named
# functions of a system DLL, made by llvm-dlltool from a module definition
# written beside it (file.def) when the build needs it: Debian has no
# Windows libraries for ARM64. llvm-dlltool runs in the output folder, so
# that no build path ends up in the library.
find_program(TAVRO_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(NOT TAVRO_LLVM_DLLTOOL)
  tavro_require_program(NAMES llvm-dlltool llvm-dlltool-14 PACKAGE llvm-14 WHAT " (it writes tavro32.lib)")
endif()

function(tavro_import_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MACHINE;DLL;OUTPUT" "FUNCTIONS")
  cmake_path(GET arg_OUTPUT PARENT_PATH folder)
  cmake_path(GET arg_OUTPUT STEM stem)
  list(JOIN arg_FUNCTIONS "\n    " functions)
  file(CONFIGURE OUTPUT ${folder}/${stem}.def
    CONTENT "LIBRARY \"${arg_DLL}\"\nEXPORTS\n    ${functions}\n" @ONLY)
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${TAVRO_LLVM_DLLTOOL} -m ${arg_MACHINE} -d ${stem}.def -l ${stem}.lib
    DEPENDS ${folder}/${stem}.def
    WORKING_DIRECTORY ${folder} VERBATIM)
  add_custom_target(${name}_file DEPENDS ${arg_OUTPUT})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${arg_OUTPUT})
  add_dependencies(${name} ${name}_file)
endfunction()
