#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window (arguments go to the game:
# tools/play.sh --fullscreen). Without a display it says so in one line and shows how to play
# the same game in the headless runner.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset default >/dev/null
have_display=""
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then have_display=1; fi
targets=(stuntpark-sim)
if [ -n "$have_display" ]; then targets+=(stuntpark); fi
cmake --build --preset default -j "$(nproc)" --target "${targets[@]}"
headless="build/default/stuntpark-sim --ad-cap 0 --script tests/journeys/typical_play.sim (or --help)"
if [ -z "$have_display" ]; then
  echo "stuntpark: no display (DISPLAY and WAYLAND_DISPLAY are not set); play headless instead: $headless"
  exit 0
fi
if [ ! -x build/default/stuntpark ]; then
  echo "stuntpark: the window build was not built (SDL2, SDL2_ttf, epoxy or stb missing); play headless instead: $headless"
  exit 0
fi
exec build/default/stuntpark "$@"
