#!/usr/bin/env bash
# Plays one short session in the window build with --record, through the X server's own input
# (xdotool), the way a person at the desk would: record_session.sh STUNTPARK FILE.sim LOG.
# Run it inside xvfb-run. Each step waits for the game to say (in its log) that the screen it
# acts on is up, so the session is the same however slowly the machine runs:
#   the consent question: a click on Yes; the menu: taps until the day's reward is claimed,
#   Escape twice (the reward's panel, the calendar), the up arrow held and let go; then the
#   window is closed (SIGTERM, which the window takes as its close button).
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: record_session.sh STUNTPARK FILE.sim LOG" >&2
  exit 2
fi
game=$1
out=$2
log=$3

"$game" --record "$out" --size 1280x720 --no-sound 2>"$log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Waits (at most 120 s) for a line of the game's log.
await() {
  for _ in $(seq 1200); do
    if grep -qF "$1" "$log"; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "record_session.sh: the game ended before \"$1\"" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "record_session.sh: no \"$1\" in the game's log" >&2
  cat "$log" >&2
  exit 1
}

window=$(timeout 120 xdotool search --sync --onlyvisible --name '^stuntpark$' | head -n 1)
# The question holds the game's time while it is open, so it waits for the click.
await "Initailizing start called..."
sleep 0.5
xdotool mousemove --window "$window" 390 470
xdotool mousedown 1
sleep 0.2
xdotool mouseup 1
await "Internet Is reachable"
# Tap to start; the daily calendar opens by itself and its Claim button comes up where the tap
# was, so tap there until the reward is claimed (every tap goes into the recording).
xdotool mousemove --window "$window" 640 486
for _ in $(seq 120); do
  if grep -qF "Reward [100 Coins] Claimed!" "$log"; then break; fi
  xdotool click 1
  sleep 0.5
done
await "Reward [100 Coins] Claimed!"
sleep 0.5
# Escape closes the reward's panel, then the calendar.
xdotool key Escape
sleep 0.5
xdotool key Escape
sleep 0.5
xdotool keydown Up
sleep 0.3
xdotool keyup Up
sleep 0.5
kill -TERM "$pid"
trap - EXIT
wait "$pid"
