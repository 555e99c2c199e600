# The version is set once, by project(VERSION) in the root CMakeLists.txt.
# C sources, resource scripts and the tools see it through one generated
# header: link tavro_version and include "tavro32_version.h".
#
# The commit the build is made from goes with it (TAVRO32_COMMIT): what
# every tool's --version prints and the DLL's Comments string say. It is
# the full hash of HEAD, with "-modified" when tracked files differ from it
# when the build is configured, or "unknown" outside a git checkout; the
# same commit gives the same bytes. `make build` configures every time, and
# CMake configures again by itself when HEAD moves.
find_package(Git QUIET)
set(TAVRO_COMMIT unknown)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --verify -q HEAD^{commit}
    OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND head MATCHES "^[0-9a-f]+$")
    set(TAVRO_COMMIT ${head})
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changes ERROR_QUIET)
    if(NOT changes STREQUAL "")
      string(APPEND TAVRO_COMMIT -modified)
    endif()
    # HEAD, the branch it names and the packed refs: a commit or a checkout
    # changes one of them.
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} symbolic-ref -q HEAD
      OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    foreach(ref IN ITEMS HEAD ${branch} packed-refs)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --path-format=absolute --git-path ${ref}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(path AND EXISTS ${path})
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
      endif()
    endforeach()
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavro32_version.h.in
  ${PROJECT_BINARY_DIR}/generated/tavro32_version.h @ONLY)
add_library(tavro_version INTERFACE)
target_include_directories(tavro_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
