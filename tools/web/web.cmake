# The browser build's setup, read before project() when STUNTPARK_WEB is on: the libraries come
# from tools/web/build-deps.sh's cache (it returns at once when the cache is built, and builds it
# otherwise), and every call of the WebAssembly compiler uses the cache's private toolchain
# config, because Debian's own config forbids adding the threaded C library variants we link.
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build-deps.sh
                OUTPUT_VARIABLE sp_web_out RESULT_VARIABLE sp_web_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT sp_web_rc EQUAL 0)
  message(FATAL_ERROR "The browser build's libraries are not available (see the line above)")
endif()
string(REGEX REPLACE ".*\n" "" sp_web_prefix "${sp_web_out}")
get_filename_component(sp_web_root "${sp_web_prefix}/../.." ABSOLUTE)
set(STUNTPARK_WEB_PREFIX "${sp_web_prefix}" CACHE PATH "The browser build's library prefix" FORCE)
set(STUNTPARK_EM_CONFIG "${sp_web_root}/emscripten.config" CACHE FILEPATH "The private toolchain config" FORCE)
set(ENV{EM_CONFIG} "${STUNTPARK_EM_CONFIG}")
set(ENV{NODE_PATH} "/usr/share/nodejs")
# Build steps run later, outside this process: each carries the config itself.
set(sp_web_launch env EM_CONFIG=${STUNTPARK_EM_CONFIG} NODE_PATH=/usr/share/nodejs)
find_program(SP_CCACHE ccache)
if(SP_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${sp_web_launch} ${SP_CCACHE})
else()
  set(CMAKE_CXX_COMPILER_LAUNCHER ${sp_web_launch})
endif()
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
set(CMAKE_CXX_LINKER_LAUNCHER ${sp_web_launch})
# Programs run under node. The toolchain's loader takes node's fetch for a browser's and fails to
# read the program's .wasm beside it, so node runs without fetch.
find_program(SP_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${SP_NODE};--no-experimental-fetch" CACHE STRING "How programs of the browser build run here")
