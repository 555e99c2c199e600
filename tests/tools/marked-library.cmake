# tavro_marked_library(VAR FILE MACHINE): our library copied to FILE in the
# binary folder with its machine field set to MACHINE (set-machine): a
# library for another processor whichever builds are at hand. VAR is set to
# its path.
function(tavro_marked_library var file machine)
  set(marked ${CMAKE_CURRENT_BINARY_DIR}/${file})
  get_filename_component(folder ${marked} DIRECTORY)
  add_custom_command(OUTPUT ${marked}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/tools/set-machine ${machine} $<TARGET_FILE:tavro32> ${marked}
    DEPENDS tavro32 ${PROJECT_SOURCE_DIR}/tests/tools/set-machine)
  add_custom_target(tavro32_marked_${var} ALL DEPENDS ${marked})
  set(${var} ${marked} PARENT_SCOPE)
endfunction()
