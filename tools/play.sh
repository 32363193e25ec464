#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window. Without a display it says
# so and shows how to play the same game in the headless runner.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target stuntpark-sim $( [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && echo stuntpark )
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "stuntpark: no display found; play headless instead: build/default/stuntpark-sim --help (e.g. build/default/stuntpark-sim --script tests/journeys/typical_play.sim)"
  exit 0
fi
if [ ! -x build/default/stuntpark ]; then
  echo "stuntpark: the window build is not built yet; play headless: build/default/stuntpark-sim --help"
  exit 0
fi
exec build/default/stuntpark "$@"
