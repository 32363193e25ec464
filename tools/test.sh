#!/usr/bin/env bash
# Builds the release with its tests and benchmarks, runs every test there, packages that same
# build and plays a script from the unpacked package; runs every test again under
# AddressSanitizer with UndefinedBehaviorSanitizer (LeakSanitizer included), the engine and
# reliability tests under ThreadSanitizer, then each fuzz target for a short time in a clang
# build, and last the browser build's tests under node and the page played as a phone in
# headless Chromium. Warnings are errors in every one of these builds. Exits non-zero on the
# first failure.
#
# It has to finish well inside half an hour on a two-core machine, so each build is made once:
# the optimised tests run in the build that is packaged (not in `default`, which adds debug
# information and is for day-to-day work), and the sanitizer builds carry line tables only.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --web

jobs=$(nproc)
started=$SECONDS
phase() { echo "== $1 (at $((SECONDS - started)) s)"; }
sanitizer_env=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 TSAN_OPTIONS=halt_on_error=1)

phase "release build, with its tests and benchmarks"
# Given on the command line each time: a later `cmake --preset release` turns them off again.
cmake --preset release -DBUILD_TESTING=ON -DSTUNTPARK_BENCH=ON >/dev/null
cmake --build --preset release -j "$jobs"
phase "release tests"
ctest --test-dir build/release --output-on-failure --timeout 600 -j "$jobs"

phase "package, and a script played from the unpacked package"
rm -f build/release/stuntpark_*.deb
(cd build/release && cpack -G DEB >/dev/null)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x build/release/stuntpark_*.deb "$root"
if find "$root" -name '*_tests' -o -name '*_bench' | grep -q .; then
  echo "the package holds a test or benchmark program" >&2
  exit 1
fi
# From another folder and without STUNTPARK_DATA: the unpacked game finds its own courses.
(cd "$root" && env -u STUNTPARK_DATA usr/bin/stuntpark --version &&
  env -u STUNTPARK_DATA usr/bin/stuntpark-sim --ad-cap 0 --script - >play.log) \
  <tests/journeys/typical_play.sim || { cat "$root/play.log"; exit 1; }
echo "package ok: $(basename build/release/stuntpark_*.deb)"

for preset in asan tsan; do
  phase "$preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  phase "$preset tests"
  env "${sanitizer_env[@]}" ctest --preset "$preset" -j "$jobs"
done

phase "fuzz targets"
# The run length is given each time: tools/fuzz.sh leaves a long one in the build's cache.
cmake --preset fuzz -DSTUNTPARK_FUZZ_SECONDS=20 >/dev/null
cmake --build --preset fuzz -j "$jobs"
env "${sanitizer_env[@]}" ctest --preset fuzz

phase "browser build: its libraries, then the headless programs and tests under node, the page in Chromium"
# The libraries are built once from the archive's source packages into a cache outside the work
# tree (about twelve minutes on two cores); later runs find them there.
bash tools/web/build-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
# The phone check in a real browser drives Chromium through puppeteer-core from the npm registry;
# where that cannot be had, the check is skipped, and says so here in one line.
web_done="the browser build's tests passed under node and in Chromium"
if ! phone_why=$(bash tools/web/phone_check.sh --install 2>&1 >/dev/null); then
  echo "the phone check in Chromium will be skipped: $(tail -n 1 <<<"${phone_why#phone check: }")"
  web_done="the browser build's tests passed under node (the phone check in Chromium was skipped)"
fi
ctest --preset web -j "$jobs"
phase "every test passed in every build, the package plays, every fuzz target ran clean, and $web_done"
