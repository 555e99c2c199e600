# The version is set once, by project(VERSION) in the root CMakeLists.txt.
# C sources, resource scripts and the tools see it through one generated
# header: link tavro_version and include "tavro32_version.h".
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavro32_version.h.in
  ${PROJECT_BINARY_DIR}/generated/tavro32_version.h @ONLY)
add_library(tavro_version INTERFACE)
target_include_directories(tavro_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
