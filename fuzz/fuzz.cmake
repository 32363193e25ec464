# Fuzz targets (clang's libFuzzer): one program per fuzz/*_fuzz.cpp, each also a short CTest run
# over its seed corpus, labelled "fuzz". tools/fuzz.sh runs them for longer.
file(GLOB FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
set(STUNTPARK_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under CTest")
add_custom_target(fuzzers)
foreach(fuzzer ${FUZZERS})
  get_filename_component(fname ${fuzzer} NAME_WE)
  add_executable(${fname} ${fuzzer})
  target_link_libraries(${fname} PRIVATE sp_runner)
  target_link_options(${fname} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${fname})
  string(REGEX REPLACE "_fuzz$" "" corpus ${fname})
  # New inputs go to a scratch folder in the build tree; the seed corpus stays as committed.
  set(scratch ${CMAKE_BINARY_DIR}/fuzz-corpus/${corpus})
  file(MAKE_DIRECTORY ${scratch} ${CMAKE_BINARY_DIR}/fuzz-artifacts)
  add_test(NAME fuzz.${corpus}
           COMMAND ${fname} -max_total_time=${STUNTPARK_FUZZ_SECONDS} -timeout=20 -rss_limit_mb=4096
                   -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-artifacts/${corpus}-
                   ${scratch} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${corpus})
  set_tests_properties(fuzz.${corpus} PROPERTIES LABELS fuzz
                       ENVIRONMENT "STUNTPARK_DATA=${CMAKE_SOURCE_DIR}/data")
endforeach()
