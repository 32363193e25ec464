# The simulator's own entry point with nothing on standard input (as in CI): it must end at once,
# successfully, and without asking anyone to type.
if(TARGET stuntpark-sim)
  add_test(NAME runner.empty_standard_input
           COMMAND sh -c "err=$(\"$1\" </dev/null 2>&1 >/dev/null) && test -z \"$err\"" sh
                   ${SP_SIM_COMMAND})
  set_tests_properties(runner.empty_standard_input PROPERTIES TIMEOUT 30)
endif()

# Under a file size limit both programs take the full-disk path (the store keeps the game's values
# in memory and says it cannot save) instead of being killed by SIGXFSZ (exit 153). Node, which
# runs the browser build's programs here, has signals of its own: the native builds check this.
if(TARGET stuntpark-sim AND NOT STUNTPARK_WEB)
  add_test(NAME runner.file_size_limit
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/file_size_limit.sh ${SP_SIM_COMMAND})
  set_tests_properties(runner.file_size_limit PROPERTIES TIMEOUT 60)
endif()
