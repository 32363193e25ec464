#!/bin/sh
# Runs the headless runner under a file size limit with SIGXFSZ at its default (which kills the
# process unless the program ignores it) and one store entry far bigger than the limit. The run
# must take the full-disk path: the store says it cannot save, and the program is not killed
# (exit 153). Usage: file_size_limit.sh STUNTPARK_SIM
sim=$1
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
big=$(head -c 40000 /dev/zero | tr '\0' x)
(
  trap - XFSZ
  ulimit -f 64 # 512-byte blocks: 32 KiB, room for a fresh store but not for the entry
  printf 'set store Big text %s\nframes 2\n' "$big" | "$sim" --data-dir "$d/data" --scene 1 --echo-log
) >"$d/out" 2>&1
rc=$?
if [ "$rc" -eq 153 ]; then
  echo "killed by SIGXFSZ"
  exit 1
fi
if ! grep -q 'cannot save' "$d/out"; then
  echo "no full-disk report (exit $rc):"
  cat "$d/out"
  exit 1
fi
