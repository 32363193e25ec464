#!/usr/bin/env bash
# Builds and runs every benchmark of the project and, where the browser build's tools are here,
# times the page driving level 1 in headless Chromium; then prints one line per goal.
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
  # A benchmark that stops short still has its say in the table of goals.
  "$b" 2>&1 | tee -a "$out" || echo "goal $(basename "$b"): ended with status $? MISS" | tee -a "$out"
done

# The page in headless Chromium on the same two cores and with the same rasteriser, beside the
# native window build's figures.
echo "== browser"
if ! why=$(bash tools/web/build-deps.sh --check 2>&1 >/dev/null); then
  echo "browser benchmark skipped: ${why#build-deps: }"
elif ! why=$(bash tools/web/phone_check.sh --install 2>&1 >/dev/null); then
  echo "browser benchmark skipped: $(tail -n 1 <<<"${why#phone check: }")"
else
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$(nproc)" --target stuntpark
  native_median=$(sed -n 's/^window: level 1, [0-9]* driving frames, median \([0-9.]*\) ms.*/\1/p' "$out")
  native_first=$(sed -n 's/^goal window-first-frame: \([0-9.e+]*\) ms.*/\1/p' "$out")
  native=()
  if [ -n "$native_median" ] && [ -n "$native_first" ]; then native=(--native="$native_median,$native_first"); fi
  taskset -c "${STUNTPARK_WINDOW_BENCH_CORES:-0,1}" env LP_NUM_THREADS=2 GALLIUM_DRIVER=llvmpipe \
    bash tools/web/phone_check.sh --bench "${native[@]}" 2>&1 | tee -a "$out"
fi

echo
echo "== goals"
grep -E '^goal ' "$out" || { echo "no goal lines found"; exit 1; }
! grep -qE '^goal .* MISS$' "$out"
