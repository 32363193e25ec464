# The layer wall: every source file under src/ may include only headers of its own layer, of the
# layers its target links, and third-party headers of libraries its target links itself. Run by
# the test "layers.include_wall":
#   cmake -DLAYERS_FILE=<build>/layers.txt -DSOURCE_DIR=<repo>/src -P tools/check_layers.cmake
# LAYERS_FILE is written by CMakeLists.txt at configure time, one target a line:
#   target|folder folder ...|linked item linked item ...
# so the table the check reads is the one the build links by.

cmake_minimum_required(VERSION 3.25)

if(NOT LAYERS_FILE OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DLAYERS_FILE=... -DSOURCE_DIR=... -P check_layers.cmake")
endif()

# Third-party headers by the link item that brings them. Anything else in <> is the standard
# library or the system.
set(THIRD_PARTY
  "^sqlite3\\.h$=SQLite::SQLite3"
  "^(btBullet|BulletDynamics/|BulletCollision/|LinearMath/)=PkgConfig::BULLET"
  "^nlohmann/=nlohmann_json::nlohmann_json"
  "^SDL_ttf\\.h$=SDL2_ttf::SDL2_ttf"
  "^SDL=SDL2::SDL2"
  "^epoxy/=PkgConfig::EPOXY"
  "^stb=PkgConfig::STB")

# The level of a folder: the platform, the game, its content, the programs. A target links
# nothing of a higher level.
function(level_of folder out)
  if(folder MATCHES "^platform/")
    set(${out} 0 PARENT_SCOPE)
  elseif(folder MATCHES "^(state|gameplay|menu|launch|services)(/|$)")
    set(${out} 1 PARENT_SCOPE)
  elseif(folder MATCHES "^content(/|$)")
    set(${out} 2 PARENT_SCOPE)
  else()
    set(${out} 3 PARENT_SCOPE)
  endif()
endfunction()

# Folders of one layer that stand side by side: the level and the menu are two scenes that meet
# only through the store and the session (state/), never through each other's classes.
set(PEERS gameplay menu)

file(STRINGS "${LAYERS_FILE}" lines)
set(targets "")
foreach(line IN LISTS lines)
  string(REPLACE "|" ";" parts "${line}")
  list(LENGTH parts n)
  if(NOT n EQUAL 3)
    message(FATAL_ERROR "${LAYERS_FILE}: bad line: ${line}")
  endif()
  list(GET parts 0 t)
  list(GET parts 1 dirs)
  list(GET parts 2 deps)
  separate_arguments(dirs)
  separate_arguments(deps)
  set(DIRS_${t} ${dirs})
  set(DEPS_${t} ${deps})
  list(APPEND targets ${t})
endforeach()

set(problems "")

# Which target owns a folder (the longest folder that contains it).
function(owner_of path out)
  set(best "")
  set(bestLen 0)
  foreach(t IN LISTS targets)
    foreach(d IN LISTS DIRS_${t})
      string(LENGTH "${d}" len)
      string(FIND "${path}/" "${d}/" at)
      if(at EQUAL 0 AND len GREATER bestLen)
        set(best ${t})
        set(bestLen ${len})
      endif()
    endforeach()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Every layer a target reaches through its links, itself included.
foreach(t IN LISTS targets)
  set(reach ${t})
  set(todo ${DEPS_${t}})
  while(todo)
    list(POP_FRONT todo d)
    if(d IN_LIST targets AND NOT d IN_LIST reach)
      list(APPEND reach ${d})
      list(APPEND todo ${DEPS_${d}})
    endif()
  endwhile()
  set(REACH_${t} ${reach})
  # A target links no target of a higher level.
  list(GET DIRS_${t} 0 first)
  level_of("${first}" mine)
  foreach(d IN LISTS DEPS_${t})
    if(d IN_LIST targets)
      list(GET DIRS_${d} 0 theirs)
      level_of("${theirs}" other)
      if(other GREATER mine)
        list(APPEND problems "${t} (${first}) links ${d} (${theirs}), a layer above it")
      endif()
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
list(SORT files)
foreach(f IN LISTS files)
  get_filename_component(folder "${f}" DIRECTORY)
  owner_of("${folder}" t)
  if(NOT t)
    list(APPEND problems "src/${f}: its folder belongs to no target of the layer table")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(inc IN LISTS includes)
    if(inc MATCHES "[\"]([^\"]+)[\"]")
      set(header "${CMAKE_MATCH_1}")
      if(NOT EXISTS "${SOURCE_DIR}/${header}")
        continue()  # a header beside the file, of its own folder
      endif()
      get_filename_component(hfolder "${header}" DIRECTORY)
      owner_of("${hfolder}" ht)
      if(ht AND NOT ht IN_LIST REACH_${t})
        list(APPEND problems
             "src/${f}: includes \"${header}\" of ${ht}, a layer that ${t} does not link")
      endif()
      string(REGEX REPLACE "/.*" "" mineTop "${folder}")
      string(REGEX REPLACE "/.*" "" theirTop "${hfolder}")
      if(mineTop IN_LIST PEERS AND theirTop IN_LIST PEERS AND NOT mineTop STREQUAL theirTop)
        list(APPEND problems
             "src/${f}: includes \"${header}\" although ${mineTop} and ${theirTop} meet only through state/")
      endif()
    elseif(inc MATCHES "<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      foreach(entry IN LISTS THIRD_PARTY)
        string(FIND "${entry}" "=" eq REVERSE)
        string(SUBSTRING "${entry}" 0 ${eq} pattern)
        math(EXPR from "${eq} + 1")
        string(SUBSTRING "${entry}" ${from} -1 lib)
        if(header MATCHES "${pattern}")
          if(NOT lib IN_LIST DEPS_${t})
            list(APPEND problems "src/${f}: includes <${header}> of ${lib}, which ${t} does not link")
          endif()
          break()
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "the layer wall is broken in ${count} place(s):\n  ${text}")
endif()
list(LENGTH files nfiles)
message(STATUS "layer wall: ${nfiles} files, no include crosses it")
