# The warnings the project's code builds clean with: every target defined
# under the project's folders (the library, the host side, the tools, the
# tests, the examples, the benchmarks) gets them, first among its options,
# once the whole project is read. Code built here from elsewhere
# (GoogleTest from Debian's sources, for the cross builds) keeps its own.
set(TAVRO_WARNINGS -Wall -Wextra)

function(tavro_add_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} BEFORE PRIVATE ${TAVRO_WARNINGS})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdirectory} NORMALIZE ours)
    if(ours)
      tavro_add_warnings(${subdirectory})
    endif()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tavro_add_warnings ${PROJECT_SOURCE_DIR})
