# The export table (contract/tavro32_exports.h) read into CMake, and what
# is made from it for this tree:
#   TAVRO32_EXPORTS                  the names in the ordinals' order
#   TAVRO32_EXPORT_<NAME>_ORDINAL    its ordinal
#   TAVRO32_EXPORT_<NAME>_BYTES      what the 32-bit stdcall export pops
#   TAVRO32_EXPORT_<NAME>_KIND       COUNT (tavro32_count_fn) or STAT (tavro32_stat_fn)
#   generated/tavro32_exports.txt    "NAME ORDINAL BYTES KIND" a line, for
#                                    the scripts (check-so-exports, make-debs)
#   TAVRO32_GENERATED_DEF            on Windows, the module definition:
#                                    generated/tavro32.def
set(TAVRO32_EXPORTS_HEADER ${PROJECT_SOURCE_DIR}/contract/tavro32_exports.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAVRO32_EXPORTS_HEADER})
# A row is a line that starts with its kind, after blanks if any (the
# compiler takes one at the line's start too); read up to its line's
# backslash, which a CMake list would take for an escape.
set(row "^\n[ \t]*(COUNT|STAT)\\(([A-Z][A-Z0-9_]*), ([0-9]+), ([0-9]+)\\)[ \t]*$")
file(READ ${TAVRO32_EXPORTS_HEADER} text)
string(REGEX MATCHALL "\n[ \t]*(COUNT|STAT)\\([^\n\\]*" rows "${text}")
set(TAVRO32_EXPORTS)
set(listing)
set(def32)
foreach(line IN LISTS rows)
  if(NOT line MATCHES "${row}")
    message(FATAL_ERROR "${TAVRO32_EXPORTS_HEADER}: a row not of the form KIND(NAME, ORDINAL, BYTES): ${line}")
  endif()
  set(kind ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  list(APPEND TAVRO32_EXPORTS ${name})
  set(TAVRO32_EXPORT_${name}_KIND ${kind})
  set(TAVRO32_EXPORT_${name}_ORDINAL ${CMAKE_MATCH_3})
  set(TAVRO32_EXPORT_${name}_BYTES ${CMAKE_MATCH_4})
  string(APPEND listing "${name} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${kind}\n")
  # MAXNUMTRIALS@0  @1, the ordinals in one column.
  set(decorated "${name}@${CMAKE_MATCH_4}")
  string(LENGTH "${decorated}" width)
  set(pad "  ")
  while(width LESS 14)
    string(APPEND pad " ")
    math(EXPR width "${width} + 1")
  endwhile()
  string(APPEND def32 "    ${decorated}${pad}@${CMAKE_MATCH_3}\n")
endforeach()
if(NOT TAVRO32_EXPORTS)
  message(FATAL_ERROR "${TAVRO32_EXPORTS_HEADER}: no export rows")
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/tavro32_exports.txt CONTENT "${listing}" @ONLY)

if(WIN32)
  # The 32-bit definition gives each stdcall export's argument bytes
  # (AVERAGE@12), and the DLL is linked with --kill-at to export the plain
  # names; x64 and ARM64 have one convention each and no decoration, so
  # theirs is the same table without the @N.
  set(TAVRO32_GENERATED_DEF ${PROJECT_BINARY_DIR}/generated/tavro32.def)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(def "; The export table of tavro32.dll: names, ordinals and argument bytes.
; The DLL is linked with --kill-at, so the names it exports carry no
; @N suffix; the suffix tells the import library how much each stdcall
; export pops.
LIBRARY \"tavro32.dll\"
EXPORTS
${def32}")
  else()
    string(REGEX REPLACE "([A-Z0-9_]+)@[0-9]+" "\\1" def64 "${def32}")
    set(def "; The export table of tavro32.dll for x64 and ARM64: names and ordinals.
; One calling convention, so no names carry an @N suffix.
LIBRARY \"tavro32.dll\"
EXPORTS
${def64}")
  endif()
  file(CONFIGURE OUTPUT ${TAVRO32_GENERATED_DEF} CONTENT "${def}" @ONLY)
endif()
