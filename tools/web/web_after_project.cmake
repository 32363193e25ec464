# The browser build's settings that need the toolchain loaded (read after project()).
list(APPEND CMAKE_FIND_ROOT_PATH "${STUNTPARK_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${STUNTPARK_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${STUNTPARK_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The package files name the prefix they were built for; take it from where they lie instead, so
# a cache that was moved or renamed still works.
set(PKG_CONFIG_ARGN --define-prefix)
# The toolchain's own SDL2 package stands for its download-at-build-time port: ours comes first.
set(SDL2_DIR "${STUNTPARK_WEB_PREFIX}/lib/cmake/SDL2" CACHE PATH "SDL2 of the browser build" FORCE)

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
# The page (the window program, SP_WEB_PAGE) has none of that: it keeps running after main
# returns and its files live in the browser.
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB)
set(sp_node_program "$<NOT:$<BOOL:$<TARGET_PROPERTY:SP_WEB_PAGE>>>")
add_link_options("$<${sp_node_program}:-sEXIT_RUNTIME=1;-sNODERAWFS=1>"
                 "$<${sp_node_program}:SHELL:--pre-js ${CMAKE_SOURCE_DIR}/tools/web/node-env.js>")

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

# The graphics libraries of the window build: WebGL 2 (OpenGL ES 3.0) from the toolchain, and the
# image headers from the prefix.
function(sp_web_graphics gl_var stb_var)
  # The prefix's text library is static only, and needs FreeType found.
  if(TARGET SDL2_ttf::SDL2_ttf-static AND NOT TARGET SDL2_ttf::SDL2_ttf)
    find_package(Freetype REQUIRED)
    add_library(SDL2_ttf::SDL2_ttf INTERFACE IMPORTED GLOBAL)
    set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES INTERFACE_LINK_LIBRARIES
                                                        "SDL2_ttf::SDL2_ttf-static;Freetype::Freetype")
  endif()
  add_library(sp_web_gl INTERFACE)
  target_link_options(sp_web_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
  add_library(sp_web_stb INTERFACE)
  target_include_directories(sp_web_stb SYSTEM INTERFACE "${STUNTPARK_WEB_PREFIX}/include/stb")
  set(${gl_var} sp_web_gl PARENT_SCOPE)
  set(${stb_var} sp_web_stb PARENT_SCOPE)
endfunction()

# The window program as a page: stuntpark.js and .wasm, with the courses and the font packed in
# stuntpark.data, beside our own index.html (tools/web/page). The page mounts the player's folder
# on the browser's storage.
function(sp_web_page target)
  set_target_properties(${target} PROPERTIES SP_WEB_PAGE ON)
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  target_link_options(${target} PRIVATE
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
    "SHELL:--preload-file ${font}@${font}"
    -lidbfs.js
    # SDL's sound in the page needs these two runtime functions (named with a $, which no build
    # tool passes through unharmed, hence the file).
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/tools/web/page/library_funcs.json"
    "-sEXPORTED_RUNTIME_METHODS=ENV,FS"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/tools/web/page/pre.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/page/pre.js)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/tools/web/page/index.html
            ${CMAKE_BINARY_DIR}/index.html)
endfunction()
