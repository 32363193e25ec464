#!/usr/bin/env bash
# Takes pictures of the game's main screens with the window build under a virtual display:
#   tools/screenshots.sh [OUT_DIR]        (default: build/screenshots)
# Each picture comes from a fresh store, a fixed clock and 1/60 s frames, so a run gives the same
# pictures every time. Set STUNTPARK_BUILD to use another build folder (default build/default) and
# STUNTPARK_SHOT_SIZE to take them at another window size (default 1280x720, e.g. 1024x768 or
# 2520x1080 for the 4:3 and 21:9 shapes).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
build="${STUNTPARK_BUILD:-build/default}"
size="${STUNTPARK_SHOT_SIZE:-1280x720}"
if [ "$build" = "build/default" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target stuntpark
fi
exe="$build/stuntpark"
if [ ! -x "$exe" ]; then
  echo "screenshots: $exe is not built (is SDL2, SDL2_ttf, epoxy and stb installed? tools/setup.sh)" >&2
  exit 1
fi
if ! command -v xvfb-run >/dev/null; then
  echo "screenshots: xvfb-run is missing (tools/setup.sh installs it)" >&2
  exit 1
fi
mkdir -p "$out"
scripts="$(mktemp -d)"
trap 'rm -rf "$scripts"' EXIT

# name | start scene | script lines (separated by ;) or @file of tests/platform/render/screens |
# frames after the script
screens=(
  "splash|0||30"
  "daily_rewards|1|wait 3|1"
  "main_menu|1|@main_menu|1"
  "showroom|1|@showroom|1"
  "level_select|1|@level_select|1"
  "menu_settings|1|wait 3;tap #DailyCloseWindow;wait 1;tap #TapToStart;wait 2;tap #SettingsButton;wait 1|1"
  "course|2|set store LevelNo int 2;set store UnlockLevels int 1;wait 0.5;call UIController.Restart;wait 1.5;key gas down;wait 3;key gas up;key brake down;wait 1;key brake up;key right down;wait 1.2|1"
  "look_dockyard|2|set store LevelNo int 4;set store UnlockLevels int 17;wait 0.5;call UIController.Restart;wait 1.5;key gas down;wait 1.5;key gas up;wait 0.5|1"
  "look_canyon|2|set store LevelNo int 6;set store UnlockLevels int 17;wait 0.5;call UIController.Restart;wait 1.5;key gas down;wait 1.5;key gas up;wait 0.5|1"
  "look_rooftops|2|set store LevelNo int 10;set store UnlockLevels int 17;wait 0.5;call UIController.Restart;wait 1.5;key gas down;wait 1.5;key gas up;wait 0.5|1"
  "look_ice|2|set store LevelNo int 14;set store UnlockLevels int 17;wait 0.5;call UIController.Restart;wait 1.5;key gas down;wait 1.5;key gas up;wait 0.5|1"
  "pause|2|@pause|1"
  "level_settings|2|wait 1.5;tap #SettingsButton;wait 1|1"
  "level_complete|2|@level_complete|1"
)
for entry in "${screens[@]}"; do
  IFS='|' read -r name scene lines frames <<<"$entry"
  args=(--screenshot "$out/$name.png" --scene "$scene" --frames "$frames" --size "$size")
  if [ "${lines:0:1}" = "@" ]; then
    args+=(--script "tests/platform/render/screens/${lines:1}.sim")
  elif [ -n "$lines" ]; then
    tr ';' '\n' <<<"$lines" >"$scripts/$name.sim"
    args+=(--script "$scripts/$name.sim")
  fi
  xvfb-run -a -s "-screen 0 ${size}x24" "$exe" "${args[@]}" >/dev/null
  echo "screenshots: $out/$name.png"
done
