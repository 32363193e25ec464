#!/usr/bin/env bash
# Runs one journey script with the headless runner: run_journey.sh SIM SCRIPT.
# Options for the runner come from a first line of the form "#! options: --clock ... --ads nofill".
# The journey fails when the runner exits non-zero (a failed expect, or a command that could not
# run).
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
options=()
first=$(head -n 1 "$script")
if [[ $first =~ ^\#\![[:space:]]*options:(.*)$ ]]; then
  # Plain words only: the options line is split on spaces, never evaluated.
  read -r -a options <<<"${BASH_REMATCH[1]}"
fi
exec "$sim" --script "$script" "${options[@]}"
