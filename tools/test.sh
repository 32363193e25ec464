#!/usr/bin/env bash
# Builds the project and runs every test twice: in the default build and under AddressSanitizer
# with UndefinedBehaviorSanitizer (LeakSanitizer included); then runs each fuzz target for a short
# time in a clang build. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

jobs=$(nproc)
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset "$preset" -j "$jobs"
done
echo "== fuzz targets"
# The run length is given each time: tools/fuzz.sh leaves a long one in the build's cache.
cmake --preset fuzz -DSTUNTPARK_FUZZ_SECONDS=20 >/dev/null
cmake --build --preset fuzz -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset fuzz
echo "== every test passed in both builds and every fuzz target ran clean"
