# tavro_require_program(NAMES name... PACKAGE package [WHAT text]): stops
# configure when none of the names is a program on PATH, naming the Debian
# package that provides it (scripts/install-deps installs them all).
# Usable before project() and from the toolchain files.
function(tavro_require_program)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PACKAGE;WHAT" "NAMES")
  find_program(found NAMES ${arg_NAMES} NO_CACHE)
  if(NOT found)
    list(JOIN arg_NAMES " or " names)
    message(FATAL_ERROR "${names} not found${arg_WHAT}: it is in Debian's package ${arg_PACKAGE} "
      "(scripts/install-deps installs every package the build uses)")
  endif()
endfunction()
