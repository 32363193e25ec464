#!/usr/bin/env bash
# Runs every fuzz target for a long time (default 10 minutes each; FUZZ_SECONDS to change),
# keeping what it finds under build/fuzz/fuzz-corpus and crashes under build/fuzz/fuzz-artifacts.
# Exits non-zero when a target crashes or a sanitizer reports.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
seconds=${FUZZ_SECONDS:-600}
cmake --preset fuzz -DSTUNTPARK_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
ctest --preset fuzz --timeout $((seconds + 120))
