#!/usr/bin/env bash
# A random player through a thousand level runs (STUNTPARK_SOAK_RUNS to change) in the default
# build, then a shorter one under the sanitizers. Passes when nothing crashes, no sanitizer
# reports, and resident memory at the end is within a tenth of what it was after 50 runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
runs=${STUNTPARK_SOAK_RUNS:-1000}
for preset in default asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" --target reliability_tests
done
STUNTPARK_SOAK_RUNS=$runs ./build/default/reliability_tests --gtest_filter='Soak.*' 2>&1 |
  grep -v '^\[info\]'
ASAN_OPTIONS=detect_leaks=1 STUNTPARK_SOAK_RUNS=$((runs / 5)) \
  ./build/asan/reliability_tests --gtest_filter='Soak.*' 2>&1 | grep -v '^\[info\]'
