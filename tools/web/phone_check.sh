#!/usr/bin/env bash
# Serves the browser build on 127.0.0.1 and plays it in headless Chromium as a phone (see
# phone_check.cjs): first launch, consent, menu, level 1 driven by touch to its completion, and a
# reload that finds the progress, each screen compared with its picture in tests/web/phone.
# Screenshots (and, for a screen that failed, a picture of its difference) go to OUT.
#
# Usage: phone_check.sh [--test | --install] [--bench [--fixed]] [--update-pictures[=NAME,...]]
#                       [--page DIR] [--out OUT]
#   --page DIR  the built page (default build/web: cmake --preset web && cmake --build --preset web)
#   --out OUT   where the screenshots go (default DIR/phone-check)
#   --test      as CTest runs it: exits 77 with one line when chromium, node or puppeteer-core is
#               not here, instead of installing puppeteer-core
#   --install   only installs puppeteer-core (tools/test.sh, before the tests); says why it
#               cannot and fails when chromium or node is missing
#   --bench     prints the browser's frame times while driving, its first frame and the download's
#               size instead of checking (tools/bench.sh); --native=MEDIAN,FIRST gives the native
#               window build's figures for the goal lines; --fixed draws every frame at high
#               quality and full size, as the native window benchmark's fixed case
#   --update-pictures  writes the references anew (with names, only those screens'); look at each
#               before committing it
# puppeteer-core comes from the npm registry, installed once into the browser build's cache
# folder under its version.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
page="$root/build/web"
out=""
test=0
install=0
pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --test) test=1 ;;
    --install) install=1 ;;
    --bench | --fixed | --update-pictures | --update-pictures=* | --native=*) pass+=("$1") ;;
    --page) page="$2"; shift ;;
    --out) out="$2"; shift ;;
    *) echo "phone check: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done
out="${out:-$page/phone-check}"

puppeteer_version=24.43.1
modules="${STUNTPARK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stuntpark-web}/npm/puppeteer-core-$puppeteer_version"
missing() {
  if [ "$test" -eq 1 ]; then
    echo "phone check skipped: $1"
    exit 77
  fi
  echo "phone check: $1" >&2
  exit 1
}
chromium="${CHROMIUM:-$(command -v chromium || true)}"
[ -n "$chromium" ] && [ -x "$chromium" ] || missing "no chromium (bash tools/setup.sh --web)"
command -v node >/dev/null || missing "no node (bash tools/setup.sh --web)"
command -v python3 >/dev/null || missing "no python3"
if [ ! -d "$modules/node_modules/puppeteer-core" ]; then
  [ "$test" -eq 0 ] || missing "no puppeteer-core $puppeteer_version in $modules (bash tools/web/phone_check.sh installs it)"
  mkdir -p "$modules"
  npm install --prefix "$modules" --no-audit --no-fund --no-save "puppeteer-core@$puppeteer_version" >/dev/null
fi
[ "$install" -eq 0 ] || exit 0
for f in index.html stuntpark.js stuntpark.wasm stuntpark.data; do
  [ -f "$page/$f" ] || missing "$page/$f is missing: build it with cmake --preset web && cmake --build --preset web"
done

# The server picks a free port and says which.
served=$(mktemp)
python3 -u -m http.server --bind 127.0.0.1 --directory "$page" 0 >"$served" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$served"' EXIT
port=""
for _ in $(seq 50); do
  port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$served" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "phone check: the page's server did not start" >&2; exit 1; }
CHROMIUM="$chromium" NODE_PATH="$modules/node_modules" \
  node "$root/tools/web/phone_check.cjs" "http://127.0.0.1:$port/" "$out" "$root/tests/web/phone" "${pass[@]}"
