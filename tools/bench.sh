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
  cores="${STUNTPARK_WINDOW_BENCH_CORES:-0,1}"
  # The page as a player gets it, its quality chosen on the way to level 1, beside the native
  # window benchmark's level 1 above: the first frame and the download are judged here.
  native_median=$(sed -n 's/^window: level 1, [0-9]* driving frames, median \([0-9.]*\) ms.*/\1/p' "$out")
  native_first=$(sed -n 's/^goal window-first-frame: \([0-9.e+]*\) ms.*/\1/p' "$out")
  native=()
  if [ -n "$native_median" ] && [ -n "$native_first" ]; then native=(--native="$native_median,$native_first"); fi
  taskset -c "$cores" env LP_NUM_THREADS=2 GALLIUM_DRIVER=llvmpipe \
    bash tools/web/phone_check.sh --bench "${native[@]}" 2>&1 | tee -a "$out"
  # The driving frames: the same drawing in both builds (every frame at high quality and full
  # size, whatever either would choose under the machine's load), in rounds taken in turns on the
  # same cores, the native window benchmark's fixed drive of level 1 and then the page's. One
  # round's ratio flips with the load; the goal is the median of the page's rounds against the
  # median of the native build's.
  rounds="${STUNTPARK_WEB_BENCH_ROUNDS:-5}"
  medians=()
  if command -v xvfb-run >/dev/null && [ -x build/default/window_bench ]; then
    for r in $(seq "$rounds"); do
      drive=$(taskset -c "$cores" xvfb-run -a -s "-screen 0 1280x720x24" \
        env LP_NUM_THREADS=2 LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe \
        build/default/window_bench drive-1 fixed 2>/dev/null || true)
      page=$(taskset -c "$cores" env LP_NUM_THREADS=2 GALLIUM_DRIVER=llvmpipe \
        bash tools/web/phone_check.sh --bench --fixed 2>&1 || true)
      n=$(sed -n 's/^drive frames \([0-9]*\) median \([0-9.]*\) .* quality \([a-z]*\) scale \([0-9.]*\)$/\2 \1 \3 \4/p' <<<"$drive")
      b=$(sed -n 's/^browser: level 1, \([0-9]*\) driving frames, median \([0-9.]*\) ms.*/\2 \1/p' <<<"$page")
      drawn=$(sed -n 's/^browser: driving frames by quality and scale: //p' <<<"$page")
      read -r nm nf nq ns <<<"${n:-? 0 ? ?}"
      read -r bm bf <<<"${b:-? 0}"
      echo "browser: round $r of $rounds at high quality: native ${nm} ms over $nf driving frames" \
        "($nq $ns), browser ${bm} ms over $bf ($drawn)" | tee -a "$out"
      grep '^FAILED' <<<"$page" | tee -a "$out" || true
      medians+=("$nm" "$bm")
    done
  else
    echo "browser driving rounds skipped: no xvfb-run or no build/default/window_bench" | tee -a "$out"
  fi
  python3 - "${medians[@]}" <<'JUDGE' | tee -a "$out"
import statistics, sys
pairs = list(zip(sys.argv[1::2], sys.argv[2::2]))
ok = bool(pairs) and all(n != "?" and b != "?" for n, b in pairs)
native = statistics.median(float(n) for n, _ in pairs) if ok else 0.0
page = statistics.median(float(b) for _, b in pairs) if ok else 0.0
ratio = page / native if native > 0 else 0.0
print("goal web-play-frame-median: %.4g ms (baseline %.4g ms, ratio %.3g, goal 1.5x the native "
      "%.2f ms, the medians of %d rounds in turns) %s"
      % (page, native, ratio, native, len(pairs), "ok" if ok and page <= 1.5 * native else "MISS"))
JUDGE
fi
echo
echo "== goals"
grep -E '^goal ' "$out" || { echo "no goal lines found"; exit 1; }
! grep -qE '^goal .* MISS$' "$out"
