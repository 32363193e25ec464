#!/usr/bin/env bash
# Kills the headless game many times (STUNTPARK_KILLS, default 1000) in the middle of play and
# checks the store after each kill. Passes when no kill ever loses a durable step or leaves a
# store the game could not have written.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target reliability_tests
STUNTPARK_KILLS=${STUNTPARK_KILLS:-1000} ./build/default/reliability_tests \
  --gtest_filter='KillAtAnyMoment.*' 2>&1 | grep -v '^\[info\]'
