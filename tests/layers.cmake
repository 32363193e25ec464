# The layer wall (see docs/ARCHITECTURE.md): the table of targets as this configure links them,
# and the test that reads it with every include line under src/.
get_property(sp_layer_table GLOBAL PROPERTY SP_LAYER_TABLE)
string(REPLACE ";" "\n" sp_layer_lines "${sp_layer_table}")
file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${sp_layer_lines}\n")
# The browser build has other targets behind the same headers (WebGL, the prefix's image headers),
# which the check's table of headers does not know: the native builds check the wall.
if(STUNTPARK_WEB)
  return()
endif()
add_test(NAME layers.include_wall
         COMMAND ${CMAKE_COMMAND} -DLAYERS_FILE=${CMAKE_BINARY_DIR}/layers.txt
                 -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/tools/check_layers.cmake)
