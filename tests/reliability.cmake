# The reliability tests share a fixture that drives the real game, and read the store file
# directly for SQLite's integrity check.
if(TARGET reliability_tests)
  target_sources(reliability_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/reliability/reliability_fixture.cpp)
  target_link_libraries(reliability_tests PRIVATE SQLite::SQLite3)
  if(STUNTPARK_TSAN)
    # Under ThreadSanitizer the runs look for races between the game and the store's writer;
    # consistency after kills is the other builds' work, so fewer kills keep CI short.
    target_compile_definitions(reliability_tests PRIVATE STUNTPARK_DEFAULT_KILLS=5
                               STUNTPARK_DEFAULT_SOAK_RUNS=20 STUNTPARK_SANITIZED=1)
  elseif(STUNTPARK_SANITIZE)
    target_compile_definitions(reliability_tests PRIVATE STUNTPARK_DEFAULT_KILLS=25
                               STUNTPARK_DEFAULT_SOAK_RUNS=100 STUNTPARK_SANITIZED=1)
  else()
    target_compile_definitions(reliability_tests PRIVATE STUNTPARK_DEFAULT_KILLS=50
                               STUNTPARK_DEFAULT_SOAK_RUNS=500 STUNTPARK_SANITIZED=0)
  endif()
endif()
