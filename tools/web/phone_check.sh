#!/usr/bin/env bash
# Serves the browser build on 127.0.0.1 and plays it in headless Chromium as a phone (see
# phone_check.cjs); screenshots go to build/web/phone-check. Needs the built page (cmake --build
# --preset web), chromium, and puppeteer-core from the npm registry, which this installs once
# into the browser build's cache folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v chromium >/dev/null || { echo "phone check: no chromium (bash tools/setup.sh --web)" >&2; exit 1; }
modules="${STUNTPARK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stuntpark-web}/npm"
if [[ ! -d "$modules/node_modules/puppeteer-core" ]]; then
  mkdir -p "$modules"
  (cd "$modules" && npm install --no-audit --no-fund --no-save puppeteer-core@24 >/dev/null)
fi
port=$((20000 + RANDOM % 20000))
bash tools/web/serve.sh "$port" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
sleep 1
NODE_PATH="$modules/node_modules" node tools/web/phone_check.cjs "http://127.0.0.1:$port/" build/web/phone-check
