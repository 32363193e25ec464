#!/usr/bin/env bash
# Runs one journey script with the headless runner: run_journey.sh SIM SCRIPT.
#
# Options for the runner come from a first line of the form "#! options: --clock ... --ads nofill".
# A line "#! relaunch" (or "#! relaunch: --clock ...", with options added for that launch) ends
# one launch of the game and starts the next on the same data folder, as when a player closes the
# game and opens it again. Each launch runs the lines up to its relaunch line; line numbers in the
# runner's messages are those of the journey file.
#
# The journey fails when a launch exits non-zero (a failed expect, or a command that could not
# run); after a command that could not run, later launches are not started.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: run_journey.sh SIM SCRIPT" >&2
  exit 2
fi
sim=$1
script=$2
if [ ! -r "$script" ]; then
  echo "run_journey.sh: cannot read $script" >&2
  exit 2
fi

# Plain words only: option lines are split on spaces, never evaluated.
options=()
first=$(head -n 1 "$script")
# A file whose lines end in CR LF (the runner reads those) keeps its options too.
first=${first%$'\r'}
if [[ $first =~ ^\#\![[:space:]]*options:(.*)$ ]]; then
  read -r -a options <<<"${BASH_REMATCH[1]}"
fi

launches=$(grep -cE '^#![[:space:]]*relaunch' "$script" || true)
if [ "$launches" -eq 0 ]; then
  exec "$sim" --script "$script" "${options[@]}"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/journey-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The launches share one data folder: the journey's own, or a fresh one removed at the end.
data=(--data-dir "$work/data")
for o in "${options[@]}"; do
  if [ "$o" = "--data-dir" ]; then data=(); fi
done

status=0
for ((k = 0; k <= launches; k++)); do
  part="$work/launch$k.sim"
  # Keep this launch's lines, blank out the others, so that line numbers stay the file's own.
  awk -v k="$k" '
    /^#![[:space:]]*relaunch/ { n++; print ""; next }
    { print (n == k ? $0 : "") }' "$script" >"$part"
  extra=()
  if [ "$k" -gt 0 ]; then
    line=$(grep -E '^#![[:space:]]*relaunch' "$script" | sed -n "${k}p")
    line=${line%$'\r'}
    if [[ $line =~ ^\#\![[:space:]]*relaunch:(.*)$ ]]; then
      read -r -a extra <<<"${BASH_REMATCH[1]}"
    fi
  fi
  echo "== launch $((k + 1)) of $((launches + 1))"
  set +e
  "$sim" --script "$part" "${options[@]}" "${data[@]}" "${extra[@]}"
  rc=$?
  set -e
  if [ "$rc" -ne 0 ] && [ "$status" -ne 2 ]; then status=$rc; fi
  if [ "$rc" -eq 2 ]; then break; fi
done
exit "$status"
