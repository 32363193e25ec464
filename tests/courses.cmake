# The course files are what tools/courses/make_courses.py lays out and checks: a course edited in
# the script and not written, or a file edited by hand past the script, fails here by name.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_test(NAME courses.files_match_their_script
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/courses/make_courses.py --check)
else()
  message(STATUS "python3 not found: courses.files_match_their_script is skipped")
endif()

# The course drives take one car per course in the sanitizer builds (see drivability_test.cpp).
if(TARGET content_tests)
  if(STUNTPARK_SANITIZE OR STUNTPARK_TSAN)
    target_compile_definitions(content_tests PRIVATE STUNTPARK_SANITIZED=1)
  else()
    target_compile_definitions(content_tests PRIVATE STUNTPARK_SANITIZED=0)
  endif()
endif()
