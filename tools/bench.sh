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
  "$b" 2>&1 | tee -a "$out"
done
echo
echo "== goals"
grep -E '^goal ' "$out" || { echo "no goal lines found"; exit 1; }
! grep -qE '^goal .* MISS$' "$out"
