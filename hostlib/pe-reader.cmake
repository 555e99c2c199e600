# The PE reader and the rules of a tavro32.dll file, which need nothing
# but the C++ standard library: tavro_hostlib builds them, and so does the
# file check's own build for the machine that builds (tests/pe_facts).
set(TAVRO_PE_READER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pe.cc
  ${CMAKE_CURRENT_LIST_DIR}/dll_rules.cc
  ${CMAKE_CURRENT_LIST_DIR}/utf8_io.cc)
