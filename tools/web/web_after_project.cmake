# The browser build's settings that need the toolchain loaded (read after project()).
list(APPEND CMAKE_FIND_ROOT_PATH "${STUNTPARK_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${STUNTPARK_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${STUNTPARK_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The package files name the prefix they were built for; take it from where they lie instead, so
# a cache that was moved or renamed still works.
set(PKG_CONFIG_ARGN --define-prefix)

# The JSON library is header-only; its copy in the prefix has no package files.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${STUNTPARK_WEB_PREFIX}/include")

# The toolchain's C++ library lacks a few headers of the language we use; ours stand in for them.
add_compile_options(-isystem ${CMAKE_SOURCE_DIR}/tools/web/include)
# The toolchain ignores exceptions unless told: a throw would end the program where our code
# catches it (a bad JSON file, a bad number on the command line).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# No threads: they need a cross-origin isolated page, and the browser's file system lives on the
# main thread anyway. The store and the analytics check run on the caller's thread there.
# Programs run under node with the real file system (tests read data/ and make temporary
# folders); the runtime exits when main returns.
add_link_options(-sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sINITIAL_MEMORY=64MB
                 --pre-js ${CMAKE_SOURCE_DIR}/tools/web/node-env.js)

# A script beside a program that runs it under node, for tests that start programs themselves.
function(sp_web_launcher target out_var)
  set(script ${CMAKE_BINARY_DIR}/${target}-node)
  string(REPLACE ";" " " emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  file(GENERATE OUTPUT ${script}
       CONTENT "#!/bin/sh\nexec ${emulator} $<TARGET_FILE:${target}> \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                        WORLD_EXECUTE)
  set(${out_var} ${script} PARENT_SCOPE)
endfunction()
