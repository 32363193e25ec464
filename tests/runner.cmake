# The simulator's own entry point with nothing on standard input (as in CI): it must end at once,
# successfully, and without asking anyone to type.
if(TARGET stuntpark-sim)
  add_test(NAME runner.empty_standard_input
           COMMAND sh -c "err=$(\"$1\" </dev/null 2>&1 >/dev/null) && test -z \"$err\"" sh
                   $<TARGET_FILE:stuntpark-sim>)
  set_tests_properties(runner.empty_standard_input PROPERTIES TIMEOUT 30)
endif()
