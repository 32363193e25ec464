#!/usr/bin/env bash
# Builds and runs every benchmark of the project, then prints one line per goal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh >/dev/null
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for b in build/default/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = window_bench ]; then
    # A phone-class machine: two cores, the software rasteriser on two threads, 1280x720.
    # STUNTPARK_WINDOW_BENCH_CORES picks the two cores (default 0,1) on a machine whose other
    # cores are busy with other work.
    if ! command -v xvfb-run >/dev/null; then
      echo "window_bench skipped: no xvfb-run (tools/setup.sh installs it)"
      continue
    fi
    taskset -c "${STUNTPARK_WINDOW_BENCH_CORES:-0,1}" xvfb-run -a -s "-screen 0 1280x720x24" \
      env LP_NUM_THREADS=2 LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe "$b" 2>&1 | tee -a "$out"
    continue
  fi
  "$b" 2>&1 | tee -a "$out"
done
echo
echo "== goals"
grep -E '^goal ' "$out" || { echo "no goal lines found"; exit 1; }
! grep -qE '^goal .* MISS$' "$out"
