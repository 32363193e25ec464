#!/usr/bin/env bash
# Plays one short session in the window build with --record, through the X server's own input
# (xdotool), the way a person at the desk would: record_session.sh STUNTPARK FILE.sim LOG [close].
# Run it inside xvfb-run. Each step waits for the game to say (in its log) that the screen it
# acts on is up, so the session is the same however slowly the machine runs:
#   the consent question: a click on Yes; the menu: taps until the day's reward is claimed,
#   Escape twice (the reward's panel, the calendar), the up arrow held and let go, "Tap to
#   start", then Escape and Yes on the question whether to leave the game.
# With "close", the window is closed while the consent question is up instead (SIGTERM, which
# the window takes as its close button).
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: record_session.sh STUNTPARK FILE.sim LOG [close]" >&2
  exit 2
fi
game=$1
out=$2
log=$3
mode=${4:-play}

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
if [ "$mode" = close ]; then
  kill -TERM "$pid"
  trap - EXIT
  wait "$pid"
  exit
fi
xdotool mousemove --window "$window" 390 470
xdotool mousedown 1
sleep 0.2
xdotool mouseup 1
await "Internet Is reachable"
# The daily calendar opens by itself over "Tap to start"; its Claim button comes up where these
# taps go (above "Tap to start"), so tap there until the reward is claimed. Every tap that
# reaches a control goes into the recording.
xdotool mousemove --window "$window" 640 462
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
# "Tap to start", where the menu behind it has nothing to press (between PLAY and the row under
# it, clear of that row as it slides in).
xdotool mousemove --window "$window" 810 500
for _ in 1 2 3 4; do
  sleep 0.5
  xdotool click 1
done
sleep 1
# Escape asks whether to leave; Yes sits where the menu has nothing to press. An Escape that
# found nothing to take it, or one that closed the question again, is followed by another.
xdotool mousemove --window "$window" 460 410
for _ in $(seq 30); do
  xdotool key Escape
  sleep 1
  for _ in 1 2 3; do
    if ! kill -0 "$pid" 2>/dev/null; then break 2; fi
    xdotool click 1
    sleep 0.3
  done
done
trap - EXIT
wait "$pid"
