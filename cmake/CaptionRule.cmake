# tavro_expected_caption(VAR FILE_NAME) sets VAR to the error box's caption
# for the program FILE_NAME of this build tree, as an extended regular
# expression: the text after the last backslash, else after the last colon,
# else all, of the first 79 characters of the path the host has. That path
# is /proc/self/exe natively (links resolved) and the Z: drive's path under
# Wine, so the caption depends on where the tree is: a long path is cut.
function(tavro_expected_caption var file_name)
  if(WIN32)
    string(REPLACE "/" "\\" path "Z:${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${file_name}")
  else()
    file(REAL_PATH "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" dir)
    set(path "${dir}/${file_name}")
  endif()
  string(SUBSTRING "${path}" 0 79 caption)
  string(FIND "${caption}" "\\" cut REVERSE)
  if(cut EQUAL -1)
    string(FIND "${caption}" ":" cut REVERSE)
  endif()
  if(NOT cut EQUAL -1)
    math(EXPR cut "${cut} + 1")
    string(SUBSTRING "${caption}" ${cut} -1 caption)
  endif()
  foreach(special IN ITEMS "\\" . "[" "]" "(" ")" * + ? ^ $ | "{" "}")
    string(REPLACE "${special}" "\\${special}" caption "${caption}")
  endforeach()
  set(${var} "${caption}" PARENT_SCOPE)
endfunction()
