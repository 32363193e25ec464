# The page played in headless Chromium as a phone held sideways: first launch, consent, menu,
# level 1 driven by touch to its completion, and a reload that finds the progress, each screen
# compared with its picture in tests/web/phone. Skipped (exit 77, one line) where chromium, node
# or puppeteer-core is missing: `bash tools/web/phone_check.sh --install` brings the last.
if(STUNTPARK_WEB AND TARGET stuntpark)
  add_test(NAME web.phone_check
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/web/phone_check.sh --test --page ${CMAKE_BINARY_DIR}
                   --out ${CMAKE_BINARY_DIR}/phone-check)
  # The software rasteriser draws the page on the processors: with the node tests beside it, a
  # screen takes long enough to come up that its wait could run out.
  set_tests_properties(web.phone_check PROPERTIES LABELS web SKIP_RETURN_CODE 77 TIMEOUT 300
                                                  RUN_SERIAL ON)
endif()
