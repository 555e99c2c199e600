# A Linux tool that runs on every glibc from 2.17 on, with nothing beside
# it but glibc's own libraries: the C++ runtime linked in statically, what
# it takes from glibc bound to the oldest versions (tools/glibc_floor.cc), and
# sections nothing uses left out, so that neither are their imports. The
# dl and pthread functions it binds were in libdl and libpthread before
# glibc 2.34, so those two are needed as well (on newer ones they are
# empty). scripts/check-glibc-floor checks the result.
function(tavro_glibc_floor target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/glibc_floor.cc)
  set(wrapped __libc_start_main dlopen dlsym dlerror dlclose pthread_once __pthread_key_create
    __libc_single_threaded _dl_find_object)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    list(APPEND wrapped memcpy)
  endif()
  list(TRANSFORM wrapped PREPEND "LINKER:--wrap=")
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc
    LINKER:--gc-sections LINKER:--as-needed ${wrapped})
  target_link_libraries(${target} PRIVATE
    -Wl,--push-state,--no-as-needed -l:libdl.so.2 -l:libpthread.so.0 -Wl,--pop-state)
endfunction()
