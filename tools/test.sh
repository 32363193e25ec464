#!/usr/bin/env bash
# Builds the project and runs every test twice: in the default build and under AddressSanitizer
# with UndefinedBehaviorSanitizer (LeakSanitizer included); runs the engine and reliability tests
# under ThreadSanitizer; builds the release, packages it, and plays a script from the unpacked
# package; then runs each fuzz target for a short time in a clang build. Warnings are errors in
# every one of these builds. Exits non-zero on the first failure.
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
echo "== tsan build and tests (the store's writer thread, the engine, the reliability runs)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j "$jobs"

echo "== release build, package, and a script played from the unpacked package"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
rm -f build/release/stuntpark_*.deb
(cd build/release && cpack -G DEB >/dev/null)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x build/release/stuntpark_*.deb "$root"
# From another folder and without STUNTPARK_DATA: the unpacked game finds its own courses.
(cd "$root" && env -u STUNTPARK_DATA usr/bin/stuntpark --version &&
  env -u STUNTPARK_DATA usr/bin/stuntpark-sim --ad-cap 0 --script - >play.log) \
  <tests/journeys/typical_play.sim || { cat "$root/play.log"; exit 1; }
echo "package ok: $(basename build/release/stuntpark_*.deb)"

echo "== fuzz targets"
# The run length is given each time: tools/fuzz.sh leaves a long one in the build's cache.
cmake --preset fuzz -DSTUNTPARK_FUZZ_SECONDS=20 >/dev/null
cmake --build --preset fuzz -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset fuzz
echo "== every test passed in every build, the package plays, and every fuzz target ran clean"
